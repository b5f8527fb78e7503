// The block driver as a host drives it: parameter settings, a transport,
// block sizes from 0 to 2048, raw MIDI and editor key presses, on one
// processor prepared once at 48 kHz that lives for the whole run (so voice,
// filter and effect state carries over from input to input, as in a long
// session; the parameters, the pattern store, the noise seed and the editor
// keys and the MIDI map are reset at the start of every input).
//
// Input layout, read from the front (missing bytes read as 0):
//   [0]    voice set-up: model = b % 3, poly = (b / 3) % 2, seq_on = (b / 6) % 2,
//          so every combination is a single byte away; from 12 on also MIDI
//          settings: bend range kBendRanges[(b / 12) % 7], and the next
//          controller is learned for parameter b % 55
//   [1]    bits 0-1 transport: 0 no play head, 1 and 3 full position,
//                   2 a position carrying only the playing flag
//          bit 2    playing
//          bit 3    mono output buffer
//          bits 4-5 number of blocks - 1
//          bits 6-7 how [2..3] become the ppq position
//   [2..3] ppq, little-endian int16 (see readPpq)
//   [4]    bpm (see readBpm)
//   [5]    k = b % 24 parameter settings follow, each (index % 55, value / 255
//          as the normalised value); the voice set-up of [0] is applied after
//   then per block: a size byte (see readBlockSize), then operations until an
//   end-of-block operation or the end of the input:
//     op & 3 in 0..2: a MIDI event of (op & 3) + 1 raw bytes taken from the
//                     input, at sample ((op >> 2) * (size + 8)) / 63
//     op & 3 == 3:    (op >> 2) < 32 ends the block; otherwise an editor key:
//                     note byte, velocity byte (0 releases the key)
// After every block a pending program change is carried out, as the
// renderer does between blocks.
//
// Checked: every output sample is finite with |x| <= 1.2, and the notes the
// voices publish stay MIDI notes.

#include "FuzzHost.h"

#include <cfloat>
#include <limits>

namespace
{
using quorvex::fuzz::ByteReader;
using quorvex::fuzz::Host;

Host* host = nullptr;
quorvex::SeqBanks::Image initialPatterns {}; // a program change may replace them
juce::RangedAudioParameter* modelParam = nullptr;
juce::RangedAudioParameter* polyParam = nullptr;
juce::RangedAudioParameter* seqOnParam = nullptr;

double readPpq (int kind, int16_t raw)
{
    static const double special[] = {
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        1.0e15,
        -1.0e15,
        1.0e300,
        -DBL_MIN,
        -0.0,
    };
    switch (kind)
    {
        case 0: return raw / 16.0;   // -2048 .. 2048 quarter notes, on sixteenths
        case 1: return raw / 4096.0; // fine positions around zero, pre-roll included
        case 2: return raw * 1024.0; // hours into a session, either side of zero
        default: return special[static_cast<uint16_t> (raw) % 8];
    }
}

double readBpm (uint8_t b)
{
    switch (b)
    {
        case 0: return 0.0;
        case 1: return -120.0;
        case 2: return std::numeric_limits<double>::quiet_NaN();
        case 3: return std::numeric_limits<double>::infinity();
        case 4: return 1.0e6;
        case 5: return 19.99;
        default: return 20.0 + (b - 6) * 1.2; // 20 .. 319 BPM
    }
}

// Mostly short blocks (fast to render, many events per sample), sometimes
// long ones, and exactly the maximum.
int readBlockSize (ByteReader& in)
{
    const int b = in.u8();
    if (b < 0x80)
        return b;
    if (b == 0xff)
        return Host::kMaxBlock;
    return ((b - 0x80) << 4) | (in.u8() & 0x0f);
}

void applyParameters (ByteReader& in)
{
    const uint8_t setup = in.u8();
    const uint8_t flags = in.u8();
    const int16_t ppqRaw = static_cast<int16_t> (in.u16());
    const uint8_t bpmByte = in.u8();

    quorvex::host::resetParameters (*host->processor);
    const int settings = in.u8() % 24;
    for (int i = 0; i < settings; ++i)
    {
        auto* p = host->params[in.u8() % host->params.size()];
        p->setValueNotifyingHost (in.u8() / 255.0f);
    }
    host->setRaw (*modelParam, static_cast<float> (setup % 3));
    host->setRaw (*polyParam, static_cast<float> ((setup / 3) % 2));
    host->setRaw (*seqOnParam, static_cast<float> ((setup / 6) % 2));
    host->processor->resetControllerMap();
    host->processor->setBendRange (quorvex::kBendRanges[(setup / 12) % 7]);
    if (setup >= 12)
        host->processor->learnController (setup % quorvex::kNumParameters);

    auto& playHead = host->offline->playHead;
    const int transport = flags & 3;
    playHead.report = transport == 0 ? Host::Transport::none
                                     : (transport == 2 ? Host::Transport::playingOnly : Host::Transport::everything);
    playHead.playing = (flags & 4) != 0;
    playHead.ppq = readPpq (flags >> 6, ppqRaw);
    playHead.bpm = readBpm (bpmByte);
}

void checkPublishedNotes()
{
    for (size_t v = 0; v < host->processor->shared.voiceNote.size(); ++v)
    {
        const int note = host->processor->shared.voiceNote[v].load();
        if (note < -1 || note > 127)
            quorvex::fuzz::fail ("voice %zu publishes note %d", v, note);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    host = new Host();
    modelParam = host->processor->parameters.getParameter ("model");
    polyParam = host->processor->parameters.getParameter ("poly");
    seqOnParam = host->processor->parameters.getParameter ("seq_on");
    if (modelParam == nullptr || polyParam == nullptr || seqOnParam == nullptr)
        quorvex::fuzz::fail ("model, poly or seq_on missing");
    initialPatterns = host->processor->readPatterns();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = *host->processor;
    ByteReader in (data, size);

    processor.seedRandomness (1);
    processor.replacePatterns (initialPatterns.data(), initialPatterns.size());
    processor.shared.keyboardState.allNotesOff (0);
    const uint8_t flags = size > 1 ? data[1] : 0;
    applyParameters (in);
    const int channels = (flags & 8) != 0 ? 1 : 2;
    const int blocks = 1 + ((flags >> 4) & 3);

    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        const int n = readBlockSize (in);
        midi.clear();
        while (! in.empty())
        {
            const uint8_t op = in.u8();
            const int kind = op & 3;
            if (kind == 3)
            {
                if ((op >> 2) < 32)
                    break;
                const int note = in.u8() & 0x7f;
                const int velocity = in.u8() & 0x7f;
                if (velocity == 0)
                    processor.shared.keyboardState.noteOff (1, note, 0.0f);
                else
                    processor.shared.keyboardState.noteOn (1, note, static_cast<float> (velocity) / 127.0f);
                continue;
            }
            const int len = static_cast<int> (std::min<size_t> (static_cast<size_t> (kind + 1), in.remaining()));
            if (len <= 0)
                break;
            const int pos = ((op >> 2) * (n + 8)) / 63;
            midi.addEvent (in.current(), len, pos);
            in.skip (static_cast<size_t> (len));
        }
        host->render (n, midi, channels);
        checkPublishedNotes();
        processor.serviceMessageThread();
    }
    return 0;
}
