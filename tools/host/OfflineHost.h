#pragma once

// Hosting the processor without a device or a DAW: a play head the caller
// steers, preparing, parameters by id or label, and rendering a block or a
// whole span with scheduled MIDI. The renderer, the tests, the fuzzers and
// the benchmarks all drive the processor through this.

#include "PluginProcessor.h"
#include "TempoMap.h"

#include <functional>
#include <optional>

namespace quorvex::host
{
// The transport an offline host shows the processor.
class OfflinePlayHead : public juce::AudioPlayHead
{
public:
    enum class Report
    {
        none,        // no position at all: a host without a transport
        playingOnly, // the playing flag and nothing else
        everything,  // playing flag, position, tempo, sample time, 4/4
    };

    juce::Optional<PositionInfo> getPosition() const override;

    // Moves a playing transport on by numSamples, taking up the tempo
    // changes of tempoMap it passes: the block that reaches one reports the
    // tempo it started with, the next the new one, as a DAW reports its tempo
    // map. After the block that reaches the loop's end the next starts at the
    // loop's start. A stopped transport, or one whose tempo is not usable,
    // stays where it is.
    void advance (int numSamples) noexcept;

    struct LoopRange
    {
        double start = 0.0; // quarter notes
        double end = 0.0;
    };

    Report report = Report::everything;
    bool playing = false;
    double ppq = 0.0;
    double bpm = 120.0;
    std::optional<TempoMap> tempoMap; // without one the tempo stays bpm
    std::optional<LoopRange> loop;
    double sampleRate = 48000.0; // set by OfflineHost::prepare
};

// Every MIDI event of a render with its time in samples (fractions allowed),
// handed out block by block at the nearest sample, halves up: a time that is
// a whole number of samples in decimal lands there even when its binary value
// falls a hair short.
class MidiSchedule
{
public:
    void add (const juce::MidiMessage& message, double sampleTime);
    // Call after the last add, before the first block.
    void sort() { sequence.sort(); }

    // Adds the events of [blockStart, blockStart + numSamples) to midi.
    void fillBlock (juce::MidiBuffer& midi, juce::int64 blockStart, int numSamples);
    void rewind() noexcept { nextIndex = 0; }

private:
    juce::MidiMessageSequence sequence;
    int nextIndex = 0;
};

// Block sizes of a render: fixed, or random between 1 and kMaxRandom from a
// fixed seed, so a render with random blocks repeats exactly.
class BlockSizes
{
public:
    static constexpr int kMaxRandom = 2048;
    static BlockSizes fixed (int size) noexcept { return BlockSizes (size, false); }
    static BlockSizes random() noexcept { return BlockSizes (kMaxRandom, true); }

    int largest() const noexcept { return size; }
    int next() noexcept { return isRandom ? 1 + rng.nextInt (kMaxRandom) : size; }

private:
    BlockSizes (int s, bool r) noexcept : size (s), isRandom (r) {}
    int size;
    bool isRandom;
    juce::Random rng { 0x5eed };
};

class OfflineHost
{
public:
    explicit OfflineHost (QuorvexProcessor& processor);
    ~OfflineHost();

    // Output channels (1 or 2), sample rate and the largest block. False when
    // the processor refuses the layout.
    bool prepare (double sampleRate, int maxBlock, int channels = 2);

    // Shows the processor another play head instead of playHead (nullptr:
    // playHead again). It must outlive its use.
    void usePlayHead (juce::AudioPlayHead* other);

    // One block of numSamples with the given MIDI; the play head then moves on.
    // numChannels 0 hands the processor the prepared channel count; a number
    // lets a test hand it fewer or more, as careless hosts do.
    juce::AudioBuffer<float>& renderBlock (int numSamples, juce::MidiBuffer& midi, int numChannels = 0);

    // totalSamples in blocks of the given sizes, the schedule's events in
    // their blocks; each block goes to onBlock (which may stop the render by
    // returning false) with its position.
    using BlockSink = std::function<bool (const juce::AudioBuffer<float>&, juce::int64 position)>;
    bool renderSpan (juce::int64 totalSamples, BlockSizes sizes, MidiSchedule& schedule, const BlockSink& onBlock);

    QuorvexProcessor& processor;
    OfflinePlayHead playHead;
    juce::AudioBuffer<float> buffer; // the block rendered last

private:
    int preparedChannels = 2;
    juce::MidiBuffer spanMidi;
};

// Parameters as a host sets them, notifying the host side as automation does.
// Every parameter back to its layout default.
void resetParameters (QuorvexProcessor& processor);
// A raw value; false when there is no such parameter.
bool setParameter (QuorvexProcessor& processor, const juce::String& id, float rawValue);
// A raw value as text, or one of a choice's labels; error says what is wrong.
bool setParameterText (QuorvexProcessor& processor, const juce::String& id, const juce::String& valueText,
                       juce::String& error);

// Reads a number the way the command line and the tests write it: the whole
// text must be a finite number.
std::optional<double> parseNumber (const juce::String& text);
} // namespace quorvex::host
