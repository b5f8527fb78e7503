// What the editor shows, taken from the parameters and the editor's own
// state, and the areas that differ between two such views.

#include "EditorView.h"

#include "QuorvexEditor.h"

#include "PluginProcessor.h"
#include "params/ParameterTable.h"

using namespace quorvex::layout;

namespace
{
juce::Rectangle<int> toJuce (Rect r) { return { r.x, r.y, r.w, r.h }; }

// A pixel text's box with its shadow, one pixel right and down.
juce::Rectangle<int> textArea (Rect box) { return { box.x, box.y, box.w + 1, box.h + 1 }; }

// The whole track: the cap may have been anywhere on it.
juce::Rectangle<int> faderArea (int faderIndex)
{
    return { kFaders[static_cast<size_t> (faderIndex)].x, kFaderTopY, kFaderCapW, kFaderTravel + kFaderCapH };
}

juce::Rectangle<int> knobArea (int knobIndex)
{
    const auto& k = kKnobs[static_cast<size_t> (knobIndex)];
    return { k.cx - kKnobSize / 2, k.cy - kKnobSize / 2, kKnobSize, kKnobSize };
}

// Every position the cap can take.
juce::Rectangle<int> switchArea (int switchIndex)
{
    const auto& s = kSwitches[static_cast<size_t> (switchIndex)];
    const int bottom = s.capY[static_cast<size_t> (s.positions - 1)] + s.cap.h;
    return { s.capX, s.capY[0], s.cap.w, bottom - s.capY[0] };
}

// The key and, on keyboards that have them, its LED.
juce::Rectangle<int> keyArea (const KeyboardGeometry& kb, int note)
{
    const auto key = keyForNote (note);
    const int x = key.black ? blackKeyX (kb, key.index) : whiteKeyX (kb, key.index);
    const auto& shape = key.black ? kb.blackKey : kb.whiteKey;
    const juce::Rectangle<int> area { x, shape.y, shape.w, shape.h };
    if (! kb.hasLeds)
        return area;
    return area.getUnion ({ x + kKeyLedInset, key.black ? kBlackLedY : kWhiteLedY, kKeyLedSize, kKeyLedSize });
}

// Where the badge sits moves by a pixel between models; this covers both.
constexpr Rect kPolyBadgeArea { kPolyBadge.x, kPolyBadge.y, kPolyBadge.w + 1, kPolyBadge.h };

// Adds the area of every index whose value differs, and of the old and new
// index of a marker (hover, pressed) that moved.
template <typename Values, typename AreaOf>
void addChanged (juce::RectangleList<int>& areas, const Values& before, const Values& after, AreaOf areaOf)
{
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            areas.add (areaOf (static_cast<int> (i)));
}

template <typename AreaOf>
void addMoved (juce::RectangleList<int>& areas, int before, int after, AreaOf areaOf)
{
    if (before == after)
        return;
    for (const int index : { before, after })
        if (index != quorvex::EditorView::kNoControl)
            areas.add (areaOf (index));
}

void addIf (juce::RectangleList<int>& areas, bool changed, Rect area)
{
    if (changed)
        areas.add (toJuce (area));
}
} // namespace

juce::RectangleList<int> quorvex::changedAreas (const EditorView& before, const EditorView& after)
{
    juce::RectangleList<int> areas;
    if (before.model != after.model || before.uiScale != after.uiScale)
    {
        areas.add ({ 0, 0, kWidth, kHeight });
        return areas;
    }

    addChanged (areas, before.sectionOpen, after.sectionOpen,
                [] (int s) { return toJuce (kSections[static_cast<size_t> (s)].area); });
    addChanged (areas, before.faderCapY, after.faderCapY, faderArea);
    addMoved (areas, before.hoverFader, after.hoverFader, faderArea);
    addChanged (areas, before.knobFrame, after.knobFrame, knobArea);
    addChanged (areas, before.switchPosition, after.switchPosition, switchArea);
    addMoved (areas, before.hoverSwitch, after.hoverSwitch, switchArea);
    addIf (areas, before.lfoLed != after.lfoLed, kLfoLed);
    addIf (areas, before.seqOnLed != after.seqOnLed, kSeqOnLed);
    addIf (areas, before.fxOnLed != after.fxOnLed, kFxOnLed);
    addIf (areas, before.fxSyncLed != after.fxSyncLed, kFxSyncLed);
    addMoved (areas, before.pressedButton, after.pressedButton,
              [] (int b) { return toJuce (kBtn[static_cast<size_t> (b)]); });

    const auto& kb = keyboardFor (voiceModel (after.model).hasSections());
    for (size_t i = 0; i < before.litKeys.size(); ++i)
        if (before.litKeys[i] != after.litKeys[i])
            areas.add (keyArea (kb, kLowestKey + static_cast<int> (i)));

    addIf (areas, before.poly != after.poly, kPolyBadgeArea);
    if (before.lcdText != after.lcdText)
        areas.add (textArea (kLcd));
    addIf (areas, before.seqMode != after.seqMode, kModeEmoticon);
    for (size_t k = 0; k < before.seqCells.size(); ++k)
        if (before.seqCells[k] != after.seqCells[k])
            areas.add (textArea (seqDisplayCell (static_cast<int> (k))));
    addIf (areas, before.versionBadge != after.versionBadge, kVersionBadge);
    return areas;
}

quorvex::EditorView QuorvexEditor::currentView() const
{
    quorvex::EditorView v;
    v.model = modelIndex();
    v.uiScale = processor.shared.uiScale.load();
    const bool sectioned = sectionedSkin();

    for (size_t s = 0; s < kSections.size(); ++s)
        v.sectionOpen[s] =
            sectioned && sectionHasToggle (kSections[s].index, v.model) && raw (kSections[s].paramId) > 0.5f;
    for (size_t i = 0; i < kFaders.size(); ++i)
        v.faderCapY[i] =
            faderAlive (static_cast<int> (i)) ? faderCapY (raw (faderParamId (static_cast<int> (i)))) : v.kNoControl;
    v.hoverFader = hoverFader;
    for (size_t j = 0; j < kKnobs.size(); ++j)
        v.knobFrame[j] = knobFrame (normalised (kKnobs[j].paramId));
    for (size_t k = 0; k < kSwitches.size(); ++k)
    {
        const auto& s = kSwitches[k];
        v.switchPosition[k] =
            switchHidden (s) ? v.kNoControl : switchPosition (s, hasParam (s.paramId), raw (s.paramId));
    }
    v.hoverSwitch = hoverSwitch;

    // Lit in the first half of every LFO cycle.
    v.lfoLed = lfoBlinkPhase < 0.5f && (! sectioned || raw ("sec_lfo") > 0.5f);
    v.seqOnLed = raw ("seq_on") > 0.5f;
    v.fxOnLed = raw ("fx_on") > 0.5f;
    v.fxSyncLed = raw ("fx_sync") > 0.5f;
    v.pressedButton = pressedButton;

    const auto light = [&v] (int note) {
        if (keyForNote (note).note >= 0)
            v.litKeys.set (static_cast<size_t> (note - kLowestKey));
    };
    light (heldNote);
    for (const auto& note : processor.shared.voiceNote)
        light (note.load());

    v.poly = raw ("poly") > 0.5f;
    v.lcdText = statusTicks > 0 ? statusText : presetName;
    v.seqMode = static_cast<int> (raw ("seq_mode"));
    const auto whole = [this] (const char* id) { return static_cast<int> (raw (id)); };
    v.seqCells = {
        juce::String (whole ("seq_notes")),
        juce::String (whole ("seq_length")),
        juce::String (whole ("seq_gate")) + "%",
        quorvex::kDivNames[juce::jlimit (0, quorvex::kNumDivisions - 1, whole ("seq_div"))],
        juce::String (whole ("seq_accent")),
        juce::String (whole ("seq_slide")),
        quorvex::kKeys[juce::jlimit (0, 11, whole ("seq_key"))],
    };
    v.versionBadge = showVersion;
    return v;
}
