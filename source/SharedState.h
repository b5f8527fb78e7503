#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "sequencer/StepRecord.h"

#include <array>
#include <atomic>
#include <cstdint>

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
    // RT writes, MT reads (the editor's key lights): the note each voice
    // plays, or -1.
    std::array<std::atomic<int32_t>, kNumVoices> voiceNote;

    // RT writes field by field, MT reads (the MIDI export): what each
    // sequencer step last played.
    std::array<StepRecord, 16> stepRecords;

    // MT sets (requestGenerate), RT takes at its next block: a new pattern set.
    std::atomic<bool> generateRequest { false };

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
};
} // namespace quorvex
