#pragma once

#include <juce_graphics/juce_graphics.h>

#include "EditorLayout.h"

// The editor's bitmap skins, decoded once per process: they come from the
// framework's image cache, so every open editor shares the same pixels.
namespace quorvex
{
struct SkinImages
{
    juce::Image base202, active202, caps, capstop;
    juce::Image base303, active303, overlay303;
    juce::Image knobs202, knobs303, kaomoji, pbv2;
    juce::Image bbskin, bbstates, bbopen, bbctrl, bbknob;

    static SkinImages load();
};

// The images and offsets one voice model draws with.
struct ModelSkin
{
    const juce::Image* base;
    const juce::Image* active;
    const juce::Image* knobs;
    const juce::Image* faderCapSource;
    layout::Rect faderCap;
    const juce::Image* switchCaps;
    const juce::Image* openTop; // null: the skin has no collapsible sections
    const juce::Image* openBottom;
    int badgeColumn;
    int badgeX;
};

// A skin image scaled to the screen's pixels. The software renderer maps
// every pixel of a scaled image through the transform on every paint; the
// base skin covers the whole editor, so at a zoom other than 100 % it is
// scaled once (nearest neighbour, the same pixels) and then copied.
class ScaledImage
{
public:
    const juce::Image& get (const juce::Image& source, float scale);

private:
    juce::Image source;
    juce::Image scaled;
    float scale = 0.0f;
};

// m is the `model` value truncated: 0 or less the MC-202, 1 the Vazarov,
// 2 or more the TB-303.
ModelSkin skinForModel (const SkinImages& images, int m);
} // namespace quorvex
