#pragma once

#include <juce_core/juce_core.h>

#include "TempoMap.h"

#include <optional>
#include <vector>

namespace quorvex::render
{
enum class Transport
{
    play,
    stop,
    none
};

// A note given on the command line; times in quarter notes.
struct QuickNote
{
    int note = 60;
    int velocity = 100;
    double startQ = 0.0;
    double lengthQ = 1.0;
};

struct ParameterSetting
{
    juce::String id;
    juce::String value; // a raw number, or a choice label
};

struct RenderOptions
{
    juce::File output;
    int channels = 2;
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool randomBlocks = false;
    std::optional<double> seconds;
    std::optional<double> beats;
    double bpm = 120.0;
    std::vector<host::TempoChange> tempoChanges;   // --bpm holds until the first
    std::optional<std::pair<double, double>> loop; // start and end in quarter notes
    Transport transport = Transport::play;
    double startPpq = 0.0;
    juce::File state;           // a host state blob (the bytes a host stores), applied first
    juce::String preset;        // a preset's name in the preset list, or a preset file
    std::optional<int> program; // a preset by its place in the list (the host's program number)
    juce::File savePreset;      // the state after rendering, as a preset file
    std::vector<ParameterSetting> settings;
    juce::File midiFile;
    std::vector<QuickNote> notes;
    std::optional<juce::uint32> seed; // grit noise and pattern generator seed; random when absent
    juce::String banks;               // a pattern image in Base64, or @FILE holding one
    int regenerate = 0;               // pattern generations before rendering
    bool dumpBanks = false;           // print the pattern image after rendering
    juce::File exportMidi;            // the pattern as a MIDI file after rendering
    juce::File editorPng;             // a picture of the editor for the final state
    std::optional<int> uiScale;       // its zoom in percent; the state's own when absent
    juce::File spectrogram;           // a spectrogram picture of the render
    juce::File allPresets;            // render every preset into this folder
    bool spectrograms = false;        // with allPresets: a picture per preset too
    bool listParams = false;
    bool listPresets = false;
    bool layoutJson = false;
    bool showHelp = false;

    // The song's tempo: --bpm, then the changes.
    host::TempoMap tempoMap() const { return host::TempoMap (bpm, tempoChanges); }

    // Length of the render in samples, from --seconds or --beats.
    juce::int64 totalSamples() const;
};

// Parses the arguments after the program name. On failure returns nothing and
// sets error to a one-line message.
std::optional<RenderOptions> parseArguments (const juce::StringArray& args, juce::String& error);

juce::String usageText();
} // namespace quorvex::render
