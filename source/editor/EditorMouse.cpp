// Mouse interaction: hit-testing the layout tables, dragging faders, knobs
// and switches, the buttons and the on-screen keyboard; a right-click opens
// the menu of EditorMidiLearn.cpp.

#include "QuorvexEditor.h"

#include "PluginProcessor.h"

using namespace quorvex::layout;

namespace
{
// The same channel is used for the note-on in mouseDown and the all-notes-off in mouseUp.
constexpr int kKeyboardChannel = 1;
constexpr float kKeyboardVelocity = 0.9f; // MIDI velocity 114

// "sec_vco" -> "VCO"
juce::String sectionWord (const SectionDef& s) { return juce::String (s.paramId).substring (4).toUpperCase(); }
} // namespace

// Hover state is recomputed on every move. faderAt and switchAt give -1 when nothing is under the
// pointer.
void QuorvexEditor::mouseMove (const juce::MouseEvent& e)
{
    const int x = e.x, y = e.y;
    showVersion = logoHit (x, y);
    hoverFader = faderAt (x, y);
    hoverSwitch = switchAt (x, y);
}

// Leaving the editor leaves nothing under the pointer: no shaded cap and no
// version badge stay behind.
void QuorvexEditor::mouseExit (const juce::MouseEvent&)
{
    hoverFader = -1;
    hoverSwitch = -1;
    showVersion = false;
}

void QuorvexEditor::mouseDown (const juce::MouseEvent& e)
{
    const int x = e.x, y = e.y;

    // A popup click is handled before any hit-test, so it never starts a drag or presses a button.
    if (e.mods.isPopupMenu())
    {
        showContextMenu (e.getScreenPosition(), controlAt (x, y));
        return;
    }

    // The checks run in a fixed order: section toggles, the poly badge, faders, knobs, switches,
    // buttons, then the keyboard. The first match returns.
    if (sectionedSkin())
        for (const auto& s : kSections)
            if (sectionHasToggle (s.index, modelIndex()) && s.toggle.contains (x, y))
            {
                // A missing parameter, or a value below 0.5, counts as off, so the click switches
                // it on.
                const bool on = ! hasParam (s.paramId) || raw (s.paramId) < 0.5f;
                writeRaw (s.paramId, on ? 1.0f : 0.0f);
                setStatus (sectionWord (s) + (on ? "  EXPANDED" : "  303"));
                return;
            }

    if (polyBadgeHit (x, y))
    {
        const bool on = ! hasParam ("poly") || raw ("poly") < 0.5f;
        writeRaw ("poly", on ? 1.0f : 0.0f);
        setStatus (on ? "POLY  ON  -  6 VOICES" : "POLY  OFF  -  MONO");
        return;
    }

    if (const int i = faderAt (x, y); i >= 0)
    {
        // The gesture opened here is closed in mouseUp, which groups the whole drag as one change
        // for the host.
        dragFader = i;
        if (auto* p = param (faderParamId (i)))
            p->beginChangeGesture();
        mouseDrag (e); // the fader jumps to the click
        return;
    }

    // A knob does not jump to the click. The start Y and start frame are remembered so the drag is
    // relative to them.
    for (int j = 0; j < static_cast<int> (kKnobs.size()); ++j)
        if (const auto& k = kKnobs[static_cast<size_t> (j)]; knobHit (k, x, y))
        {
            dragKnob = j;
            knobStartY = y;
            if (auto* p = param (k.paramId))
            {
                p->beginChangeGesture();
                knobStartStep = knobFrame (p->getValue());
            }
            return;
        }

    if (const int k = switchAt (x, y); k >= 0)
    {
        // Unlike faders and knobs, a switch opens no change gesture.
        dragSwitch = k;
        mouseDrag (e); // the switch moves to the position nearest the click
        return;
    }

    for (int b = 0; b < static_cast<int> (kBtn.size()); ++b)
    {
        if (! kBtn[static_cast<size_t> (b)].contains (x, y))
            continue;
        // pressedButton stays set until mouseUp, which lets mouseDrag tell that the grab-MIDI
        // button is held.
        pressedButton = b;
        switch (b)
        {
            case presetsButton: showPresetMenu(); break;
            case previousPresetButton: stepPreset (-1); break;
            case nextPresetButton: stepPreset (+1); break;
            case randomizeButton:
                processor.requestGenerate();
                setStatus ("(  GENERATED  )");
                break;
            // The grab button only arms here. The drag-out starts in mouseDrag once the pointer
            // has moved kGrabMidiDragPixels.
            case grabMidiButton: dragArmed = true; break;
            default: break;
        }
        return;
    }

    bool black = false;
    int index = -1;
    if (const int note = keyAt ({ x, y }, black, index); note >= 0)
    {
        heldNote = note;
        // The note is remembered so that mouseUp can release it.
        processor.shared.keyboardState.noteOn (kKeyboardChannel, note, kKeyboardVelocity);
    }
}

void QuorvexEditor::mouseDrag (const juce::MouseEvent& e)
{
    const int y = e.y;

    // Only one drag kind is active at a time. Faders take precedence, then knobs, then switches,
    // then the armed MIDI grab.
    if (dragFader >= 0)
    {
        const float v = faderValueAt (y);
        writeRaw (faderParamId (dragFader), v);
        setStatus (juce::String (faderLabel (dragFader)) + "  " + faderValueText (dragFader, v));
        return;
    }

    if (dragKnob >= 0)
        if (const auto& k = kKnobs[static_cast<size_t> (dragKnob)]; auto* p = param (k.paramId))
        {
            // One step per 7 pixels, up raises; the knob has 16 positions whatever the parameter.
            const int step = juce::jlimit (0, kKnobFrames - 1, (knobStartY - y) / kKnobPixelsPerStep + knobStartStep);
            // The frame becomes a normalised value, so frame 8 of 16 gives 8/15.
            p->setValueNotifyingHost (static_cast<float> (step) / static_cast<float> (kKnobFrames - 1));
            setStatus (juce::String (k.label) + "  " + knobValueText (dragKnob));
            return;
        }

    if (dragSwitch >= 0)
    {
        const auto& s = kSwitches[static_cast<size_t> (dragSwitch)];
        writeRaw (s.paramId, switchValueFor (s, switchPositionAt (s, y)));
        return;
    }

    // Clearing dragArmed makes the export happen once per press.
    if (dragArmed && pressedButton == grabMidiButton && e.getDistanceFromDragStart() >= kGrabMidiDragPixels)
    {
        dragArmed = false;
        grabMidiDrag();
    }
}

void QuorvexEditor::mouseUp (const juce::MouseEvent&)
{
    // These close the gestures opened in mouseDown. Switches opened none, so none is closed for
    // them.
    if (dragFader >= 0)
        if (auto* p = param (faderParamId (dragFader)))
            p->endChangeGesture();
    if (dragKnob >= 0)
        if (auto* p = param (kKnobs[static_cast<size_t> (dragKnob)].paramId))
            p->endChangeGesture();

    dragSwitch = dragFader = dragKnob = -1;
    pressedButton = -1;
    dragArmed = false;

    if (heldNote >= 0)
    {
        // Every note on the channel is released rather than just heldNote.
        processor.shared.keyboardState.allNotesOff (kKeyboardChannel);
        heldNote = -1;
    }
}
