#pragma once

#include <juce_graphics/juce_graphics.h>

#include "EditorLayout.h"

#include <array>
#include <bitset>

// What the editor shows, control by control: the one description that the
// paint code draws and that the timer compares with the last one to find
// the areas to repaint. Plain values, taken on the message thread.
namespace quorvex
{
struct EditorView
{
    static constexpr int kNoControl = -1;

    int model = 0;
    int uiScale = 100;
    std::array<bool, layout::kSections.size()> sectionOpen {}; // drawn open
    std::array<int, layout::kFaders.size()> faderCapY {};      // kNoControl: not live
    int hoverFader = kNoControl;
    std::array<int, layout::kKnobs.size()> knobFrame {};
    std::array<int, layout::kSwitches.size()> switchPosition {}; // kNoControl: hidden
    int hoverSwitch = kNoControl;
    bool lfoLed = false, seqOnLed = false, fxOnLed = false, fxSyncLed = false;
    int pressedButton = kNoControl;
    std::bitset<layout::kHighestKey - layout::kLowestKey + 1> litKeys; // by note from the lowest key
    bool poly = false;
    juce::String lcdText;
    int seqMode = 0;
    std::array<juce::String, 7> seqCells;
    bool versionBadge = false;
};

// The editor areas (800 x 540 space) whose pixels differ between two views:
// the whole editor when the model or the zoom differ, else the rectangle of
// every control, LED, key or text that changed.
juce::RectangleList<int> changedAreas (const EditorView& before, const EditorView& after);
} // namespace quorvex
