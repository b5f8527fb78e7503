#include "RenderSession.h"

#include "MidiSchedule.h"

namespace quorvex::render
{
juce::Optional<juce::AudioPlayHead::PositionInfo> RenderPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setPpqPosition (ppq);
    info.setIsPlaying (playing);
    info.setTimeInSamples (timeInSamples);
    info.setTimeSignature (TimeSignature {});
    return info;
}

namespace
{
juce::String kindOf (const juce::RangedAudioParameter& p)
{
    if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
        return "bool";
    if (dynamic_cast<const juce::AudioParameterChoice*> (&p) != nullptr)
        return "choice";
    if (dynamic_cast<const juce::AudioParameterInt*> (&p) != nullptr)
        return "int";
    return "float";
}

juce::String number (float v) { return juce::String (v, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); }

std::optional<float> rawValueFor (const juce::RangedAudioParameter& p, const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const double value = std::strtod (start, &end);
    if (trimmed.isNotEmpty() && end != start && *end == '\0' && std::isfinite (value))
        return static_cast<float> (value);

    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
    {
        const int index = choice->choices.indexOf (trimmed, true);
        if (index >= 0)
            return static_cast<float> (index);
    }
    return std::nullopt;
}

int nextBlockSize (const RenderOptions& options, juce::Random& random)
{
    return options.randomBlocks ? 1 + random.nextInt (2048) : options.blockSize;
}
} // namespace

bool applyParameterSetting (QuorvexProcessor& processor, const ParameterSetting& setting, juce::String& error)
{
    auto* parameter = processor.parameters.getParameter (setting.id);
    if (parameter == nullptr)
    {
        error = "unknown parameter: '" + setting.id + "' (see --list-params)";
        return false;
    }
    const auto raw = rawValueFor (*parameter, setting.value);
    if (! raw)
    {
        error = "invalid value for " + setting.id + ": '" + setting.value + "'";
        return false;
    }
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (*raw));
    return true;
}

juce::String describeParameters (QuorvexProcessor& processor)
{
    juce::String text;
    const auto& params = processor.getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        const auto* p = dynamic_cast<const juce::RangedAudioParameter*> (params[i]);
        if (p == nullptr)
            continue;
        const auto& range = p->getNormalisableRange();
        juce::StringArray fields { juce::String (i),
                                   p->getParameterID(),
                                   p->getName (1024),
                                   kindOf (*p),
                                   number (range.start),
                                   number (range.end),
                                   number (p->convertFrom0to1 (p->getDefaultValue())) };
        text << fields.joinIntoString ("\t") << "\n";
    }
    return text;
}

bool renderToFile (QuorvexProcessor& processor, const RenderOptions& options, RenderResult& result, juce::String& error)
{
    MidiSchedule schedule;
    if (! schedule.build (options, error))
        return false;

    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (options.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    if (! processor.setBusesLayout (layout))
    {
        error = "the processor refused the channel layout";
        return false;
    }

    options.output.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (options.output);
    if (! stream->openedOk())
    {
        error = "cannot write output file: " + options.output.getFullPathName();
        return false;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        stream.get(), options.sampleRate, static_cast<unsigned int> (options.channels), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot create a WAV writer for " + options.output.getFullPathName();
        return false;
    }
    stream.release(); // the writer owns the stream now

    const int maxBlock = options.randomBlocks ? 2048 : options.blockSize;
    RenderPlayHead playHead;
    playHead.bpm = options.bpm;
    playHead.playing = options.transport == Transport::play;
    processor.setPlayHead (options.transport == Transport::none ? nullptr : &playHead);
    processor.setRateAndBufferSizeDetails (options.sampleRate, maxBlock);
    processor.prepareToPlay (options.sampleRate, maxBlock);

    juce::AudioBuffer<float> buffer (options.channels, maxBlock);
    juce::MidiBuffer midi;
    juce::Random blockSizes (0x5eed);
    const double samplesPerQuarter = options.sampleRate * 60.0 / options.bpm;
    const auto total = options.totalSamples();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    bool written = true;
    for (juce::int64 pos = 0; pos < total;)
    {
        const int n = static_cast<int> (std::min<juce::int64> (nextBlockSize (options, blockSizes), total - pos));
        buffer.setSize (options.channels, n, false, false, true);
        midi.clear();
        schedule.fillBlock (midi, pos, n);

        const double elapsed = playHead.playing ? static_cast<double> (pos) : 0.0;
        playHead.ppq = options.startPpq + elapsed / samplesPerQuarter;
        playHead.timeInSamples = static_cast<juce::int64> (options.startPpq * samplesPerQuarter + elapsed);

        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < options.channels; ++ch)
            result.peak = juce::jmax (result.peak, buffer.getMagnitude (ch, 0, n));
        written = writer->writeFromAudioSampleBuffer (buffer, 0, n) && written;

        // The renderer is also the message thread: hand over program changes.
        processor.servicePendingProgram();
        pos += n;
    }
    result.seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    result.samples = total;
    processor.setPlayHead (nullptr);

    writer.reset();
    if (! written)
    {
        error = "writing failed: " + options.output.getFullPathName();
        return false;
    }
    return true;
}
} // namespace quorvex::render
