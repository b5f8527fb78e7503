#pragma once

// What the fuzz targets that drive the whole processor share: a scratch home
// folder, the framework runtime, one long-lived processor in the offline host
// with a play head the input controls, and the checks every rendered block
// must pass.

#include "FuzzCheck.h"
#include "OfflineHost.h"
#include "PluginProcessor.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace quorvex::fuzz
{
// Reads an input from the front, one field after the other; past the end
// every read gives 0, so short inputs still make a whole (quiet) scenario.
class ByteReader
{
public:
    ByteReader (const uint8_t* d, size_t n) noexcept : data (d), size (n) {}

    bool empty() const noexcept { return pos >= size; }
    size_t remaining() const noexcept { return pos < size ? size - pos : 0; }
    const uint8_t* current() const noexcept { return data + pos; }
    void skip (size_t n) noexcept { pos = n < remaining() ? pos + n : size; }

    uint8_t u8() noexcept { return pos < size ? data[pos++] : 0; }
    uint16_t u16() noexcept
    {
        const auto lo = u8();
        return static_cast<uint16_t> (lo | (u8() << 8));
    }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

// The processor unpacks its factory presets into the user's documents
// folder on construction: each fuzzing process gets a home of its own, so
// nothing lands in the real one and every run starts from a fresh unpack.
// The folder is made under $TMPDIR (or /tmp) and removed when the process
// exits normally; a crash leaves it behind for inspection.
inline juce::File useScratchHome()
{
    static juce::File home;
    if (home == juce::File())
    {
        const char* tmp = std::getenv ("TMPDIR");
        std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/quorvex-fuzz-home-XXXXXX";
        if (mkdtemp (pattern.data()) == nullptr)
            fail ("cannot create a scratch home folder in %s", pattern.c_str());
        home = juce::File (pattern);
        setenv ("HOME", pattern.c_str(), 1);
        std::atexit ([] { home.deleteRecursively(); });
    }
    return home;
}

// A host around one processor: the runtime it needs, and the offline host
// whose play head the input sets, with a buffer big enough for any block.
class Host
{
public:
    using Transport = host::OfflinePlayHead::Report;

    static constexpr double kSampleRate = 48000.0;
    static constexpr int kMaxBlock = 2048;

    Host()
    {
        home = useScratchHome();
        runtime = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        processor = std::make_unique<QuorvexProcessor>();
        offline = std::make_unique<host::OfflineHost> (*processor);
        offline->prepare (kSampleRate, kMaxBlock);
        offline->playHead.report = Transport::none;
        processor->seedRandomness (1);
        baseline = processor->getFullState();
        if (baseline == nullptr)
            fail ("no state document after construction");

        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                params.push_back (ranged);
        if (params.size() != static_cast<size_t> (quorvex::kNumParameters))
            fail ("expected %d parameters, found %zu", quorvex::kNumParameters, params.size());
    }

    // Every input starts from the same processor: the construction state,
    // silent voices and effects, the same noise.
    void restart()
    {
        processor->setFullState (*baseline);
        processor->prepareToPlay (kSampleRate, kMaxBlock);
        processor->seedRandomness (1);
    }

    void setRaw (juce::RangedAudioParameter& p, float raw) { p.setValueNotifyingHost (p.convertTo0to1 (raw)); }

    // One block of n samples on `channels` channels. The output must be
    // finite and inside the final stage's ceiling.
    juce::AudioBuffer<float>& render (int n, juce::MidiBuffer& midi, int channels = 2)
    {
        auto& out = offline->renderBlock (n, midi, channels);
        checkOutput (out);
        return out;
    }

    static void checkOutput (const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
        {
            const float* x = b.getReadPointer (ch);
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (! std::isfinite (x[i]) || std::abs (x[i]) > 1.2f)
                    fail ("output sample %d of channel %d (block of %d) is %g", i, ch, b.getNumSamples(),
                          static_cast<double> (x[i]));
        }
    }

    // What any state restore must leave behind: a zoom inside its range,
    // template flags stored as 1 or 0, a bend range from the menu, and the
    // controller table the audio thread reads made from the map.
    void checkStateInvariants() const
    {
        const auto& shared = processor->shared;
        const int scale = shared.uiScale.load();
        if (scale < 50 || scale > 200)
            fail ("ui_scale %d outside 50..200", scale);
        if (! isBendRange (shared.bendRange.load()))
            fail ("bend range %d is not one of the menu's", shared.bendRange.load());
        const auto table = shared.controllerMap.table();
        for (size_t c = 0; c < table.size(); ++c)
            if (shared.controllerTable[c].load() != table[c] || table[c] >= kNumParameters
                || (table[c] >= 0 && ! isBindableController (static_cast<int> (c))))
                fail ("controller %zu drives %d, its map says %d", c, shared.controllerTable[c].load(), table[c]);
        const auto image = processor->readPatterns();
        for (size_t i = quorvex::SeqBanks::kIsTemplateAt; i < image.size(); ++i)
            if (image[i] > 1)
                fail ("template flag %zu of the pattern image is %d", i - quorvex::SeqBanks::kIsTemplateAt, image[i]);
    }

    juce::File home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> runtime;
    std::unique_ptr<QuorvexProcessor> processor;
    std::unique_ptr<host::OfflineHost> offline;
    std::unique_ptr<juce::XmlElement> baseline;      // the state right after construction
    std::vector<juce::RangedAudioParameter*> params; // host order
};

// A short phrase on a freshly restored state: one accented note that is
// released half-way, so the voices, the envelopes and the effects all run.
inline void playShortNote (Host& host)
{
    juce::MidiBuffer midi;
    const juce::uint8 on[] = { 0x90, 48, 127 };
    const juce::uint8 off[] = { 0x80, 48, 0 };
    midi.addEvent (on, 3, 0);
    midi.addEvent (off, 3, 96);
    host.render (192, midi);
}
} // namespace quorvex::fuzz
