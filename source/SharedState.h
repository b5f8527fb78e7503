#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/PitchBend.h"
#include "midi/ControllerMap.h"
#include "sequencer/StepRecord.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

namespace quorvex
{
inline constexpr int kNumVoices = 6;

// Everything the processor shares between threads, and who touches it.
//
//   RT  the audio thread (processBlock)
//   MT  the message thread: the editor, the program timer, state and
//       program calls from the host
//
// Audio-thread state lives in the voice engine and is not listed here.
struct SharedState
{
    SharedState() noexcept
    {
        for (auto& v : controllerValues)
            v.store (kNoControllerValue);
        publishControllerTable();
    }

    // RT writes, MT reads (the editor's key lights): the note each voice
    // plays, or -1.
    std::array<std::atomic<int32_t>, kNumVoices> voiceNote;

    // RT writes field by field, MT reads (the MIDI export): what each
    // sequencer step last played.
    std::array<StepRecord, 16> stepRecords;

    // MT sets (requestGenerate), RT takes at its next block: a new pattern set.
    std::atomic<bool> generateRequest { false };

    // Any thread sets (after a parameter's value changed), RT takes: the
    // parameters must be read again. Set at first, for the first block.
    std::atomic<bool> parametersMoved { true };

    // RT (a MIDI program change) or MT (the host) sets, MT takes: the
    // program to load next, or -1.
    std::atomic<int32_t> pendingProgram { -1 };
    // MT writes, any thread reads (hosts ask from several): the program
    // loaded last.
    std::atomic<int32_t> currentProgram { 0 };
    // MT writes, MT reads: the editor compares it with its own copy to see
    // that a program was loaded.
    std::atomic<int32_t> programChangeCount { 0 };
    juce::String programName; // MT only

    // MT only: editor zoom in percent, 50..200; part of the state document.
    std::atomic<int32_t> uiScale { 100 };

    // MT only: the last thing that went wrong with the preset folder or a
    // program's file, for the user to see; empty when nothing did.
    juce::String presetProblem;

    // MT writes (the editor's keyboard); its listener queues the keys for RT.
    juce::MidiKeyboardState keyboardState;

    // MIDI controllers.
    // MT only: which controller drives which control (learned and default).
    ControllerMap controllerMap;
    // MT writes from controllerMap (publishControllerTable), RT reads and,
    // when it learns a binding, writes too: the parameter each controller
    // drives, or -1.
    std::array<std::atomic<int8_t>, kNumControllers> controllerTable;
    // RT writes when a controller moves a parameter (whose value it has set
    // without telling the host); MT tells the host and clears it. The raw
    // value RT uses until then, or kNoControllerValue.
    static constexpr float kNoControllerValue = std::numeric_limits<float>::quiet_NaN();
    std::array<std::atomic<float>, kNumParameters> controllerValues;
    // RT sets after it stored one of controllerValues, MT takes: whether
    // there is any to pass on.
    std::atomic<bool> controllerValuesWaiting { false };
    // MT sets ("Learn MIDI CC"), RT takes with the next bindable controller:
    // the parameter to bind, or -1.
    std::atomic<int32_t> learnTarget { -1 };
    // RT writes, MT takes: the binding just learned, parameter * 256 +
    // controller, or -1.
    std::atomic<int32_t> learnedBinding { -1 };
    // MT writes, MT reads (the editor confirms a learn when it changes):
    // learns carried out, and the last one's controller.
    std::atomic<int32_t> learnCount { 0 };
    std::atomic<int32_t> lastLearnedController { -1 };
    // MT writes (the editor's menu, state), RT reads each block: the pitch
    // bend's range in semitones each way.
    std::atomic<int32_t> bendRange { kDefaultBendRange };

    // MT: makes controllerMap the table RT reads.
    void publishControllerTable() noexcept
    {
        const auto table = controllerMap.table();
        for (size_t c = 0; c < table.size(); ++c)
            controllerTable[c].store (table[c]);
    }
};
} // namespace quorvex
