// Playing and editing with the mouse: faders, knobs, switches, toggles,
// buttons and the on-screen keyboard.

#include "EditorFixture.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using namespace quorvex::layout;

namespace
{
// Counts the host gestures the editor opens and closes.
struct GestureLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Only gesture openings and closings are logged, by parameter index, and value changes are
    // ignored. A press, drag and release on one control should therefore leave exactly one entry
    // in each array.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.add (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.add (index); }
    juce::Array<int> begun, ended;
};

// Notes the editor's keyboard sends, with their velocities.
struct KeyLog : juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        // The keyboard state reports velocity in 0..1. Scaling by 127 and rounding turns 114/127
        // back into 114.
        ons.push_back ({ channel, note, juce::roundToInt (velocity * 127.0f) });
    }
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override
    {
        // Release velocity is not kept; every logged note-off carries 0.
        offs.push_back ({ channel, note, 0 });
    }
    struct Note
    {
        int channel, note, velocity;
    };
    std::vector<Note> ons, offs;
};

// indexOf gives the host index that GestureLog records. normalised reads the 0..1 value, whereas
// host.get and host.set work in the parameter's own range, such as 0..10 for the faders below.
struct MouseTest : EditorFixture
{
    int indexOf (const char* id) { return host.processor.parameters.getParameter (id)->getParameterIndex(); }
    float normalised (const char* id) { return host.processor.parameters.getParameter (id)->getValue(); }
};
} // namespace

// A click sets the fader at once from its y, which is read as the cap's centre, 9 pixels below the
// cap's top. For example, 209 − 9 = 200 is the top that faderCapY gives for 5.0 in the paint test,
// at 8 pixels per unit from 160 for 10 down to 240 for 0. Clicks at 157 and 261 lie past the ends
// and clamp to 10 and 0.
TEST_F (MouseTest, FaderJumpsToClickAndDrags)
{
    struct Case
    {
        int y;
        float value;
    };
    // Model 2 is the TB-303 in the paint test's numbering.
    host.set ("model", 2.0f);
    for (const auto c :
         { Case { 169, 10.0f }, Case { 209, 5.0f }, Case { 249, 0.0f }, Case { 157, 10.0f }, Case { 261, 0.0f } })
    {
        // Resetting before each press shows that the new value comes from the click position
        // alone.
        host.set ("vcf_res", 3.0f);
        // Five pixels right of the column still hits the fader.
        press (466 + 5, c.y);
        EXPECT_NEAR (host.get ("vcf_res"), c.value, 1e-4f) << c.y;
        release (466 + 5, c.y);
    }

    GestureLog log;
    host.processor.addListener (&log);
    // The press jumps to 2.5 (229 − 9 = 220). The drag to 189 ends at 7.5, the value a click at
    // 189 would give, so a drag follows the pointer's position rather than adding to the start
    // value.
    press (466, 229);
    dragTo (466, 189, { 466, 229 });
    EXPECT_NEAR (host.get ("vcf_res"), 7.5f, 1e-4f);
    EXPECT_EQ (editor->getStatusText(), "RES  7.5");
    release (466, 189);
    host.processor.removeListener (&log);
    // The whole press, drag and release opens and closes a single gesture, on vcf_res only.
    EXPECT_EQ (log.begun, juce::Array<int> { indexOf ("vcf_res") });
    EXPECT_EQ (log.ended, juce::Array<int> { indexOf ("vcf_res") });
}

TEST_F (MouseTest, FaderMessagesAndVazarovParameters)
{
    // With fx_sync on, the LFO RATE fader reads as note divisions, from 1/32 at the top to 1/1 at
    // the bottom (255 clamps there). With fx_sync off, the top reads as the number 10.0.
    host.set ("fx_sync", 1.0f);
    press (32, 169);
    EXPECT_EQ (editor->getStatusText(), "LFO RATE  1/32");
    release (32, 169);
    press (32, 255);
    EXPECT_EQ (editor->getStatusText(), "LFO RATE  1/1");
    release (32, 255);
    host.set ("fx_sync", 0.0f);
    press (32, 169);
    EXPECT_EQ (editor->getStatusText(), "LFO RATE  10.0");
    release (32, 169);

    // On the Vazarov the CSTEP fader drives its own parameter, even with the VCO section closed.
    host.set ("model", 1.0f);
    // The closed VCO section and pwm at 3 make any misrouting visible: the press must reach
    // bb_cstep and leave pwm alone.
    host.set ("sec_vco", 0.0f);
    host.set ("pwm", 3.0f);
    press (190, 209);
    release (190, 209);
    EXPECT_NEAR (host.get ("bb_cstep"), 5.0f, 1e-4f);
    EXPECT_NEAR (host.get ("pwm"), 3.0f, 1e-4f);
    EXPECT_EQ (editor->getStatusText(), "CSTEP  5.0");

    // A dead fader does not move.
    host.set ("model", 2.0f);
    // Closing the LFO section on the TB-303 makes the lfo_delay fader at x 66 dead, so a press at
    // its top leaves 4.0 untouched.
    host.set ("sec_lfo", 0.0f);
    host.set ("lfo_delay", 4.0f);
    press (66, 169);
    release (66, 169);
    EXPECT_NEAR (host.get ("lfo_delay"), 4.0f, 1e-4f);
}

// Knob values are whole steps from 0 to 15, stored as step/15. Drag distance counts in whole steps
// of 7 pixels, truncated toward zero: 6 up or down changes nothing, 7 moves one step, and 70 moves
// ten (3 → 13). The ends clamp, so 15 stays 15 and 0 stays 0.
TEST_F (MouseTest, KnobMovesOneStepPerSevenPixels)
{
    struct Case
    {
        int startStep;
        int dy; // positive: up
        int expected;
    };
    const auto& knob = kKnobs[10]; // del_fb
    for (const auto c : { Case { 5, 6, 5 }, Case { 5, 7, 6 }, Case { 5, -7, 4 }, Case { 5, -6, 5 }, Case { 15, 30, 15 },
                          Case { 0, -30, 0 }, Case { 3, 70, 13 } })
    {
        // setValueNotifyingHost takes the normalised value, so the start step is divided by 15
        // here too.
        host.processor.parameters.getParameter (knob.paramId)
            ->setValueNotifyingHost (static_cast<float> (c.startStep) / 15.0f);
        press (knob.cx, knob.cy);
        EXPECT_NEAR (normalised (knob.paramId), static_cast<float> (c.startStep) / 15.0f, 1e-6f)
            << "a click alone changes nothing";
        // For positive dy the drag target is above the centre, since screen y grows downward.
        dragTo (knob.cx, knob.cy - c.dy, { knob.cx, knob.cy });
        release (knob.cx, knob.cy - c.dy);
        EXPECT_NEAR (normalised (knob.paramId), static_cast<float> (c.expected) / 15.0f, 1e-6f)
            << c.startStep << " " << c.dy;
    }
}

TEST_F (MouseTest, KnobMessagesAndGestures)
{
    GestureLog log;
    host.processor.addListener (&log);
    host.set ("fx_sync", 1.0f);
    // 200 pixels up is 28 steps, past the top, so with fx_sync on the del_time knob shows its last
    // division, 1/1.
    const auto& delTime = kKnobs[9];
    press (delTime.cx, delTime.cy);
    dragTo (delTime.cx, delTime.cy - 200, { delTime.cx, delTime.cy });
    EXPECT_EQ (editor->getStatusText(), "DEL TIME  1/1");
    release (delTime.cx, delTime.cy - 200);
    host.processor.removeListener (&log);
    EXPECT_EQ (log.begun, juce::Array<int> { indexOf ("del_time") });
    EXPECT_EQ (log.ended, juce::Array<int> { indexOf ("del_time") });

    // This is one step down on VOLUME. The status ends with the parameter's own text, so the test
    // does not fix its format.
    const auto& volume = kKnobs[15];
    press (volume.cx, volume.cy);
    dragTo (volume.cx, volume.cy + 7, { volume.cx, volume.cy });
    release (volume.cx, volume.cy + 7);
    EXPECT_EQ (editor->getStatusText(),
               "VOLUME  " + host.processor.parameters.getParameter ("volume")->getCurrentValueAsText());
}

TEST_F (MouseTest, SwitchesGoToTheNearestPosition)
{
    struct Case
    {
        int switchIndex;
        int y;
        const char* param;
        float value;
    };
    host.set ("model", 0.0f);
    // The press lands on position 0's cap and the drag moves y; the editor then picks the position
    // whose cap y is nearest y − 6. With pwm_src's caps at 189, 197 and 205 in the paint test, y
    // 200 gives 194, nearest to 197, which is position 1. y 215 gives 209, past the last cap,
    // which is position 2.
    const Case cases[] = {
        { 0, 192, "pwm_src", 0.0f }, // p 186: nearest 189
        { 0, 199, "pwm_src", 0.0f }, // p 193: a tie between 189 and 197, the upper wins
        { 0, 200, "pwm_src", 1.0f }, { 0, 215, "pwm_src", 2.0f },   { 2, 337, "seq_on", 1.0f },
        { 2, 362, "seq_on", 0.0f },  { 5, 355, "seq_minor", 1.0f }, { 5, 340, "seq_minor", 0.0f },
        { 4, 420, "fx_sync", 0.0f }, { 6, 60, "model", 2.0f },
    };
    for (const auto& c : cases)
    {
        // Three pixels into the cap column keeps the press on the switch.
        const int x = kSwitches[static_cast<size_t> (c.switchIndex)].capX + 3;
        press (x, kSwitches[static_cast<size_t> (c.switchIndex)].capY[0]);
        dragTo (x, c.y, { x, kSwitches[static_cast<size_t> (c.switchIndex)].capY[0] });
        release (x, c.y);
        EXPECT_EQ (host.get (c.param), c.value) << c.param << " at " << c.y;
        // The model-switch case changes the model, so the model goes back to the MC-202 before the
        // next case.
        host.set ("model", 0.0f);
    }
    // The layout helper settles the tie at 199 the same way as the mouse path.
    EXPECT_EQ (switchPositionAt (kSwitches[0], 199), 0);
}

TEST_F (MouseTest, SectionTogglesPerModel)
{
    // The point 7 right and 9 down from a toggle's corner lies inside it.
    const auto toggleCentre = [] (int section) {
        const auto t = kSections[static_cast<size_t> (section)].toggle;
        return juce::Point<int> (t.x + 7, t.y + 9);
    };
    // MC-202: no toggles, a click there does nothing.
    host.set ("model", 0.0f);
    host.set ("sec_vco", 0.0f);
    click (toggleCentre (1).x, toggleCentre (1).y);
    EXPECT_EQ (host.get ("sec_vco"), 0.0f);
    // No status message is started: a click that hits nothing leaves the tick count at 0.
    EXPECT_EQ (editor->getStatusTicks(), 0);

    // On the TB-303 the VCO toggle flips sec_vco on each click. The status names the state
    // EXPANDED when open and 303 when closed.
    host.set ("model", 2.0f);
    click (toggleCentre (1).x, toggleCentre (1).y);
    EXPECT_EQ (host.get ("sec_vco"), 1.0f);
    EXPECT_EQ (editor->getStatusText(), "VCO  EXPANDED");
    click (toggleCentre (1).x, toggleCentre (1).y);
    EXPECT_EQ (host.get ("sec_vco"), 0.0f);
    EXPECT_EQ (editor->getStatusText(), "VCO  303");

    // Vazarov: the mixer and VCF have no toggles.
    host.set ("model", 1.0f);
    // Sections 2 and 3 are the mixer and VCF; each click must leave its parameter as it was.
    for (const int section : { 2, 3 })
    {
        const char* id = kSections[static_cast<size_t> (section)].paramId;
        const float before = host.get (id);
        click (toggleCentre (section).x, toggleCentre (section).y);
        EXPECT_EQ (host.get (id), before) << id;
    }
    // The ENV toggle does work on the Vazarov; starting it open makes the click close it.
    host.set ("sec_env", 1.0f);
    click (toggleCentre (5).x, toggleCentre (5).y);
    EXPECT_EQ (host.get ("sec_env"), 0.0f);
    EXPECT_EQ (editor->getStatusText(), "ENV  303");
}

TEST_F (MouseTest, PolyBadgeAndRandomize)
{
    host.set ("poly", 0.0f);
    // Two different points inside the POLY badge each flip poly. When poly is on, the message
    // gives the voice count, 6.
    click (600, 55);
    EXPECT_EQ (host.get ("poly"), 1.0f);
    EXPECT_EQ (editor->getStatusText(), "POLY  ON  -  6 VOICES");
    click (620, 62);
    EXPECT_EQ (host.get ("poly"), 0.0f);
    EXPECT_EQ (editor->getStatusText(), "POLY  OFF  -  MONO");

    // Clearing the flag first proves that the press itself raised it, before any release.
    host.processor.shared.generateRequest = false;
    press (50, 400);
    EXPECT_TRUE (host.processor.shared.generateRequest.load());
    EXPECT_EQ (editor->getStatusText(), "(  GENERATED  )");
    release (50, 400);
}

TEST_F (MouseTest, RightClickOpensMenuWithoutMovingAFader)
{
    host.set ("vcf_freq", 3.0f);
    // x 434 is vcf_freq's fader column; a right-button press there must not move the fader.
    editor->mouseDown (event (434, 169, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    editor->mouseUp (event (434, 169, {}));
    EXPECT_NEAR (host.get ("vcf_freq"), 3.0f, 1e-4f);

    // The size menu is a title row followed by four scales, with the current one ticked (100 %
    // here).
    const auto menu = editor->buildSizeMenu();
    juce::StringArray texts;
    juce::Array<bool> ticked;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.add (it.getItem().text);
        ticked.add (it.getItem().isTicked);
    }
    EXPECT_EQ (texts, juce::StringArray ({ "UI SIZE", "50%", "100%", "150%", "200%" }));
    EXPECT_EQ (ticked, juce::Array<bool> ({ false, false, true, false, false }));

    // The scale is stored in shared state as a percentage and applied to the editor as a
    // transform, so 150 gives a 1.5 x scale.
    editor->applyUiScale (150);
    EXPECT_EQ (host.processor.shared.uiScale.load(), 150);
    EXPECT_FLOAT_EQ (editor->getTransform().mat00, 1.5f);
}

TEST_F (MouseTest, KeyboardPlaysAtVelocity114OnChannel1)
{
    KeyLog log;
    host.processor.shared.keyboardState.addListener (&log);
    struct Case
    {
        int model;
        int x, y;
        int note;
    };
    // The TB-303 keyboard starts at x 69 and the MC-202's at 65. x = 69 + 32·20 + 29 falls on
    // white index 20, note 71, while +31 misses in the later loop. Rows at y 470 cross the black
    // keys; the lower rows cross only the white keys.
    const Case cases[] = {
        { 2, 69 + 16, 470, 37 },      // black key 0, drawn 15 wide...
        { 2, 69 + 16 + 16, 470, 37 }, // ...answers 17 pixels
        { 2, 69 + 16 + 17, 470, 38 }, // beyond: the white key under it
        { 2, 69 + 5, 510, 36 },       { 2, 69 + 32 * 20 + 29, 519, 71 },
        { 0, 65 + 16 + 22, 470, 37 }, // the MC-202's black keys are 23 wide
        { 0, 65 + 5, 500, 36 },
    };
    for (const auto& c : cases)
    {
        host.set ("model", static_cast<float> (c.model));
        log.ons.clear();
        press (c.x, c.y);
        // The ASSERT stops the case before ons[0] is read if no note started.
        ASSERT_EQ (log.ons.size(), 1u) << c.x;
        EXPECT_EQ (log.ons[0].note, c.note) << c.x;
        EXPECT_EQ (log.ons[0].velocity, 114);
        EXPECT_EQ (log.ons[0].channel, 1);
        release (c.x, c.y);
        // The mask 0xffff covers all 16 channels, so the release must end the note on whatever
        // channel it used.
        EXPECT_FALSE (host.processor.shared.keyboardState.isNoteOnForChannels (0xffff, c.note));
    }
    // Off the keys: nothing plays.
    log.ons.clear();
    // The three points lie just right of the last white key, below the keys and above them; none
    // may start a note.
    for (const auto p :
         { juce::Point<int> (69 + 32 * 20 + 31, 510), juce::Point<int> (100, 521), juce::Point<int> (100, 455) })
    {
        host.set ("model", 2.0f);
        click (p.x, p.y);
    }
    EXPECT_TRUE (log.ons.empty());
    host.processor.shared.keyboardState.removeListener (&log);

    // keyAt writes its out-parameters only on a hit, so preset sentinels reveal any write on a
    // miss. A miss returns -1.
    bool black = true;
    int index = 99;
    EXPECT_EQ (editor->keyAt ({ 5, 5 }, black, index), -1);
    EXPECT_TRUE (black);
    EXPECT_EQ (index, 99) << "written only on a hit";
}

// The export starts once the drag from the press point reaches 9 pixels: 8 to the right is not
// enough, but 9 down is. It runs once per press, so deleting the file and dragging further writes
// nothing new.
TEST_F (MouseTest, GrabMidiExportsOnceAfterNinePixels)
{
    const auto file = QuorvexEditor::midiDragFile();
    // midiDragFile returns an empty File when it refuses its folder, as the POSIX test below
    // shows.
    ASSERT_NE (file, juce::File());
    file.deleteFile();

    const juce::Point<int> start (28, 480);
    press (start.x, start.y);
    dragTo (start.x + 8, start.y, start);
    EXPECT_FALSE (file.existsAsFile());
    dragTo (start.x, start.y + 9, start);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (editor->getStatusText(), "DRAG MIDI OUT");
    file.deleteFile();
    dragTo (start.x, start.y + 40, start);
    release (start.x, start.y + 40);
    EXPECT_FALSE (file.existsAsFile()) << "once per press";

    // The file is a real MIDI file of the pattern.
    press (start.x, start.y);
    // A second press exports again, and the file must parse as a standard MIDI file with one
    // track.
    dragTo (start.x + 20, start.y, start);
    release (start.x + 20, start.y);
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    EXPECT_EQ (midi.getNumTracks(), 1);
}

#if JUCE_WINDOWS
// Windows' temporary folder already belongs to the user alone.
TEST_F (MouseTest, MidiDragFileLivesInTheUsersTemporaryFolder)
{
    // The file has a fixed name and sits under the system temporary folder, which exists.
    const auto file = QuorvexEditor::midiDragFile();
    EXPECT_EQ (file.getFileName(), "quorvex_pattern.mid");
    EXPECT_TRUE (file.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
    EXPECT_TRUE (file.getParentDirectory().isDirectory());
}
#else
TEST_F (MouseTest, MidiDragFolderIsPrivate)
{
    const auto file = QuorvexEditor::midiDragFile();
    const auto folder = file.getParentDirectory();
    EXPECT_EQ (file.getFileName(), "quorvex_pattern.mid");
    struct stat info
    {};
    // lstat examines the folder entry itself, so a symbolic link in its place is not followed. The
    // permission bits must be owner-only.
    ASSERT_EQ (::lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // A folder others can write to, or a link in its place, is refused:
    // nothing is written and no drag starts.
    ::chmod (folder.getFullPathName().toRawUTF8(), 0777);
    // With the folder writable by everyone, midiDragFile returns an empty File. A drag then writes
    // nothing and reports the failure on the status line.
    EXPECT_EQ (QuorvexEditor::midiDragFile(), juce::File());
    file.deleteFile();
    press (28, 480);
    dragTo (28, 500, { 28, 480 });
    release (28, 500);
    EXPECT_FALSE (file.existsAsFile());
    EXPECT_EQ (editor->getStatusText(), "MIDI EXPORT FAILED");
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);

    const auto elsewhere = juce::File::createTempFile ("elsewhere");
    elsewhere.createDirectory();
    // The real folder is set aside under a unique sibling name so it can be restored afterwards.
    const auto moved = folder.getSiblingFile ("quorvex-moved-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.moveFileTo (moved));
    // The folder's path now holds a symbolic link to a fresh directory, and midiDragFile must
    // refuse that too.
    ASSERT_TRUE (elsewhere.createSymbolicLink (folder, true));
    EXPECT_EQ (QuorvexEditor::midiDragFile(), juce::File());
    ::unlink (folder.getFullPathName().toRawUTF8());
    moved.moveFileTo (folder);
    elsewhere.deleteRecursively();
    // Once the real folder is back, the file is offered again, so both refusals came from the mode
    // and the link alone.
    EXPECT_NE (QuorvexEditor::midiDragFile(), juce::File());
}
#endif
