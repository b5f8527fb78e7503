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

// The screen pixels `area` of a picture shown at `scale`, nearest neighbour:
// every screen pixel takes the picture pixel it falls in, edges included
// (the renderer's own scaling leaves the last column partly transparent,
// and which source pixel it picks depends on where the clip starts).
juce::Image scaledPart (const juce::Image& picture, float scale, juce::Rectangle<int> area);

// m is the `model` value truncated: 0 or less the MC-202, 1 the Vazarov,
// 2 or more the TB-303.
ModelSkin skinForModel (const SkinImages& images, int m);
} // namespace quorvex
