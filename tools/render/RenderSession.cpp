/*
 * Lists the processor's parameters as tab-separated text and renders the processor offline into a
 * WAV file. renderToFile first turns the options into a MIDI schedule, then prepares an
 * OfflineHost for the largest block it may use and sets its play head from the transport, tempo
 * map, start position and loop. It opens a WAV writer on the output file and lets host.renderSpan
 * drive the blocks through a callback that tracks the peak, writes each block and services the
 * message thread. Every failure sets `error` and returns false; `result` is filled once the span
 * has run.
 */
#include "RenderSession.h"

#include "RenderMidi.h"

namespace quorvex::render
{
namespace
{
// Tries bool, choice and int in that order and reports anything else, including plain float
// parameters, as "float".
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

// Formats with six decimals, then strips trailing zeros and a trailing point: 0.5 gives "0.500000"
// and then "0.5"; 2 gives "2." and then "2".
juce::String number (float v) { return juce::String (v, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); }
} // namespace

juce::String describeParameters (QuorvexProcessor& processor)
{
    juce::String text;
    const auto& params = processor.getParameters();
    // `i` is the host's index and still counts parameters that are skipped, so the first column
    // matches the host's numbering.
    for (int i = 0; i < params.size(); ++i)
    {
        const auto* p = dynamic_cast<const juce::RangedAudioParameter*> (params[i]);
        if (p == nullptr)
            continue;
        const auto& range = p->getNormalisableRange();
        // The default is stored normalised, so it is converted to the range's own units to sit
        // beside min and max.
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
    host::MidiSchedule schedule;
    // Scheduling the MIDI first lets bad MIDI input fail before the host is prepared or the output
    // file is touched.
    if (! scheduleRenderMidi (options, schedule, error))
        return false;

    host::OfflineHost host (processor);
    // Preparing with the largest size means any block in a random sequence fits the buffers.
    auto blocks = options.randomBlocks ? host::BlockSizes::random() : host::BlockSizes::fixed (options.blockSize);
    if (! host.prepare (options.sampleRate, blocks.largest(), options.channels))
    {
        error = "the processor refused the channel layout";
        return false;
    }
    // Transport::none reports no position at all, while stop reports a position with playing
    // false.
    host.playHead.report = options.transport == Transport::none ? host::OfflinePlayHead::Report::none
                                                                : host::OfflinePlayHead::Report::everything;
    host.playHead.playing = options.transport == Transport::play;
    host.playHead.tempoMap = options.tempoMap();
    // The tempo is taken at the start position, so a render that starts after a tempo change
    // begins at the changed tempo.
    host.playHead.bpm = host.playHead.tempoMap->bpmAt (options.startPpq);
    host.playHead.ppq = options.startPpq;
    if (options.loop)
        host.playHead.loop = host::OfflinePlayHead::LoopRange { options.loop->first, options.loop->second };

    // The file is deleted first because FileOutputStream appends to an existing file.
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
    // If createWriterFor fails, the unique_ptr still owns the stream and frees it on return.
    stream.release(); // the writer owns the stream now

    const auto total = options.totalSamples();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    bool written = true;
    // Each block raises the peak over all its channels. The write runs before `&&`, so writing
    // continues after a failure while `written` stays false. Returning true keeps the render
    // going.
    host.renderSpan (total, blocks, schedule, [&] (const juce::AudioBuffer<float>& block, juce::int64) {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            result.peak = juce::jmax (result.peak, block.getMagnitude (ch, 0, block.getNumSamples()));
        written = writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()) && written;
        // The renderer is also the message thread: hand over program changes.
        processor.serviceMessageThread();
        return true;
    });
    // Wall-clock time covers processing and writing together.
    result.seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    result.samples = total;

    // Destroying the writer finishes and closes the file before success is reported.
    writer.reset();
    if (! written)
    {
        error = "writing failed: " + options.output.getFullPathName();
        return false;
    }
    return true;
}
} // namespace quorvex::render
