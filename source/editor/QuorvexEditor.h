#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "EditorLayout.h"
#include "EditorView.h"
#include "PixelText.h"
#include "SkinImages.h"

class QuorvexProcessor;

// The processor's editor: one fixed 800 x 540 picture drawn from bitmap
// skins, with no child components. Every control is a rectangle of the
// layout tables. Paint draws one EditorView, the editor's description of
// what it shows; 30 times a second the timer takes a new one from the
// parameters, the sounding notes and the mouse, and repaints only the areas
// where it differs. Everything here runs on the message thread.
class QuorvexEditor : public juce::AudioProcessorEditor, private juce::Timer, public juce::DragAndDropContainer
{
public:
    explicit QuorvexEditor (QuorvexProcessor&);
    ~QuorvexEditor() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // What the editor would show now, and what it shows (paint draws that).
    quorvex::EditorView currentView() const;
    const quorvex::EditorView& shownView() const noexcept { return shown; }
    // Takes the current view as the shown one and repaints where they differ.
    void showChanges();

    bool faderAlive (int faderIndex) const;

    // The MIDI note of the on-screen key at p, or -1; black and index are
    // written only on a hit.
    int keyAt (juce::Point<int> p, bool& black, int& index) const;

    // Draws text as LCD pixels centred in the box, through the text cache.
    void pixelText (juce::Graphics&, const juce::Font&, float size, const juce::String& text, quorvex::layout::Rect box,
                    juce::Colour ink, juce::Colour shadow);

    // Presets: the user's folder (created if missing), previous/next, loading
    // a file and saving the current state.
    juce::File presetDir() const;
    void stepPreset (int delta);
    void loadPresetFile (const juce::File& file);
    void savePresetTo (const juce::File& chosen);

    // The preset menu for a list of preset files: "Save preset..." (id 1),
    // then the root's files as items and each other folder as a submenu,
    // item ids 100 + list index.
    juce::PopupMenu buildPresetMenu (const juce::Array<juce::File>& list) const;
    void handlePresetMenuResult (int result, const juce::Array<juce::File>& list);

    // The right-click menu. For a fader, knob or switch (param is its
    // parameter's host index, label its panel name): "Learn MIDI CC" and
    // "Forget MIDI CC"; then the "UI SIZE" items (ids are the percentages),
    // "Pitch bend range" and "Reset MIDI map".
    struct ControlRef
    {
        int param = -1;
        juce::String label;
    };
    ControlRef controlAt (int x, int y) const;
    juce::PopupMenu buildSizeMenu() const;
    juce::PopupMenu buildContextMenu (const ControlRef& control) const;
    void handleContextMenuResult (int result, const ControlRef& control);
    void applyUiScale (int percent);

    // Writes the current pattern as a MIDI file and starts an external drag of it.
    void grabMidiDrag();
    // Where the MIDI drag file is written: a folder only this user can reach.
    static juce::File midiDragFile();

    void setStatus (const juce::String& message);
    const juce::String& getStatusText() const noexcept { return statusText; }
    int getStatusTicks() const noexcept { return statusTicks; }
    const juce::String& getPresetName() const noexcept { return presetName; }
    float getLfoBlinkPhase() const noexcept { return lfoBlinkPhase; }
    size_t textCacheSize() const noexcept { return glyphCache.size(); }

private:
    // Parameter access: a parameter the tree does not hold reads as 0 and
    // ignores writes.
    juce::RangedAudioParameter* param (const char* id) const;
    bool hasParam (const char* id) const { return param (id) != nullptr; }
    float raw (const char* id) const;
    float normalised (const char* id) const;
    void writeRaw (const char* id, float value);
    int modelIndex() const;
    bool sectionedSkin() const;
    // The model's `bb_*` controls take the faders that have them.
    bool bbFaders() const;
    bool sectionCollapsed (int section) const;
    bool switchHidden (const quorvex::layout::SwitchDef&) const;
    // The live fader or visible switch under a point, or -1 (hit zones never overlap).
    int faderAt (int x, int y) const;
    int switchAt (int x, int y) const;
    const char* faderParamId (int faderIndex) const;
    const char* faderLabel (int faderIndex) const;
    juce::String faderValueText (int faderIndex, float value) const;
    juce::String knobValueText (int knobIndex) const;

    void paintShown (juce::Graphics&);
    void paintSections (juce::Graphics&, const quorvex::ModelSkin&, const quorvex::EditorView&);
    void paintFaders (juce::Graphics&, const quorvex::ModelSkin&, const quorvex::EditorView&);
    void paintKnobs (juce::Graphics&, const quorvex::ModelSkin&, const quorvex::EditorView&);
    void paintSwitches (juce::Graphics&, const quorvex::ModelSkin&, const quorvex::EditorView&);
    void paintLeds (juce::Graphics&, const quorvex::ModelSkin&, const quorvex::EditorView&);
    void paintKeys (juce::Graphics&, const quorvex::ModelSkin&, const quorvex::EditorView&);
    void paintTexts (juce::Graphics&, const quorvex::EditorView&);

    void showContextMenu (juce::Point<int> screenPosition, const ControlRef& control);
    void showLearnedController();
    void showPresetMenu();
    void launchSaveChooser();

    quorvex::GlyphCache glyphCache;
    QuorvexProcessor& processor;
    quorvex::SkinImages skins;
    juce::Image frame; // the picture at 100 %, scaled to the screen at other zooms
    juce::Font lcdFont;
    juce::Font smallFont;
    int dragFader = -1;
    int dragKnob = -1;
    int dragSwitch = -1;
    int knobStartStep = -1;
    int knobStartY = 0;
    int pressedButton = -1;
    int heldNote = -1; // the on-screen key held down
    int hoverFader = -1;
    int hoverSwitch = -1;
    bool showVersion = false;
    juce::String statusText;
    int statusTicks = 0;
    float lfoBlinkPhase = 0.0f;
    bool dragArmed = false;
    juce::String presetName { "303 - Subtle Acc" };
    int seenProgramChange = 0;
    ControlRef learning; // the control waiting for a controller to learn
    int seenLearnCount = 0;
    std::unique_ptr<juce::FileChooser> saveChooser;
    quorvex::EditorView shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvexEditor)
};
