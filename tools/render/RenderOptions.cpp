#include "RenderOptions.h"

#include "OfflineHost.h"

#include <cmath>

namespace quorvex::render
{
namespace
{
using host::parseNumber;

std::optional<int> parseWhole (const juce::String& text)
{
    const auto value = parseNumber (text);
    if (! value || *value != std::floor (*value) || std::abs (*value) > 1.0e9)
        return std::nullopt;
    return static_cast<int> (*value);
}

// 0..4294967295, digits only: no sign, no fraction, no exponent.
std::optional<juce::uint32> parseSeed (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || trimmed.length() > 10 || ! trimmed.containsOnly ("0123456789"))
        return std::nullopt;
    const auto value = trimmed.getLargeIntValue();
    if (value > 4294967295LL)
        return std::nullopt;
    return static_cast<juce::uint32> (value);
}

std::optional<QuickNote> parseQuickNote (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, ":", "");
    if (parts.size() != 4)
        return std::nullopt;
    const auto note = parseWhole (parts[0]);
    const auto velocity = parseWhole (parts[1]);
    const auto start = parseNumber (parts[2]);
    const auto length = parseNumber (parts[3]);
    if (! note || ! velocity || ! start || ! length)
        return std::nullopt;
    if (*note < 0 || *note > 127 || *velocity < 1 || *velocity > 127 || *start < 0.0 || *length <= 0.0)
        return std::nullopt;
    return QuickNote { *note, *velocity, *start, *length };
}
} // namespace

juce::int64 RenderOptions::totalSamples() const
{
    const double secs = seconds ? *seconds : (beats ? *beats * 60.0 / bpm : 4.0);
    return static_cast<juce::int64> (std::llround (secs * sampleRate));
}

juce::String usageText()
{
    return "usage: quorvex-render -o FILE.wav [options]\n"
           "       quorvex-render --all-presets DIR [options]\n"
           "       (-o may be left out with --editor-png, --save-preset or --dump-banks: nothing is rendered then)\n"
           "  -o FILE.wav              output file (32-bit float WAV)\n"
           "  --channels 1|2           output channels (default 2)\n"
           "  --sample-rate R          sample rate in Hz, 22050..192000 (default 48000)\n"
           "  --block N|random         block size 1..8192, or random sizes 1..2048 (default 512)\n"
           "  --seconds S | --beats Q  render length (default 4 seconds)\n"
           "  --bpm B                  host tempo, 1..999 (default 120)\n"
           "  --transport play|stop|none  host transport (default play)\n"
           "  --start-ppq Q            transport start position in quarter notes (default 0)\n"
           "  --state FILE             restore a host state blob before everything else\n"
           "  --preset NAME|FILE       load a preset before the --set options: a name from the preset list\n"
           "                           (exact, else ignoring case), or a preset file\n"
           "  --program N              load entry N of the preset list (the host's program N)\n"
           "  --list-presets           print the preset list (index, Folder/Name) and exit\n"
           "  --save-preset FILE       save the state after rendering as a preset file (also --save-state)\n"
           "  --set ID=VALUE           set a parameter's raw value or choice label (repeatable)\n"
           "  --midi FILE.mid          play a Standard MIDI File, all tracks merged\n"
           "  --note N:VEL:START:LEN   play a note, times in quarter notes (repeatable)\n"
           "                           (--note and --midi events go to the nearest sample, halves up)\n"
           "  --seed N                 seed the grit noise and the pattern generator, 0..4294967295;\n"
           "                           applied after the state, preset, --banks and --set options, when\n"
           "                           the default preset has already been loaded, and before --regenerate\n"
           "  --banks B64|@FILE        load a pattern image (2064 bytes, standard Base64)\n"
           "  --regenerate K           generate a new pattern set K times before rendering\n"
           "  --generate               the same as --regenerate 1\n"
           "  --dump-banks             print the pattern image as one line of Base64 at the end\n"
           "  --export-midi FILE.mid   write the sequencer pattern as a MIDI file after rendering\n"
           "  --editor-png FILE.png    draw the editor for the final state\n"
           "  --ui-scale P             editor picture zoom in percent, 50..200 (default: the state's)\n"
           "  --spectrogram FILE.png   draw a spectrogram of the render (1200 x 500)\n"
           "  --all-presets DIR        render every preset of the list to DIR/Folder/Name.wav (and\n"
           "                           DIR/Folder/Name.mid for sequence presets); presets without the\n"
           "                           sequencer play a fixed bass riff\n"
           "  --spectrograms           with --all-presets: DIR/Folder/Name.png as well\n"
           "  --list-params            print the parameters and exit\n";
}

std::optional<RenderOptions> parseArguments (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;
    bool haveOutput = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needValue = [&] () -> std::optional<juce::String> {
            if (i + 1 >= args.size())
            {
                error = "missing value after " + arg;
                return std::nullopt;
            }
            return args[++i];
        };
        const auto fail = [&] (const juce::String& what, const juce::String& value) {
            error = "invalid " + what + ": '" + value + "'";
            return std::nullopt;
        };

        if (arg == "--help" || arg == "-h")
        {
            options.showHelp = true;
        }
        else if (arg == "--list-params")
        {
            options.listParams = true;
        }
        else if (arg == "-o" || arg == "--output")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            if (v->isEmpty())
                return fail ("output file", *v);
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
            haveOutput = true;
        }
        else if (arg == "--channels")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            const auto n = parseWhole (*v);
            if (! n || (*n != 1 && *n != 2))
                return fail ("channel count (1 or 2)", *v);
            options.channels = *n;
        }
        else if (arg == "--sample-rate")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            const auto r = parseNumber (*v);
            if (! r || *r < 22050.0 || *r > 192000.0)
                return fail ("sample rate (22050..192000)", *v);
            options.sampleRate = *r;
        }
        else if (arg == "--block")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            if (*v == "random")
            {
                options.randomBlocks = true;
                continue;
            }
            const auto n = parseWhole (*v);
            if (! n || *n < 1 || *n > 8192)
                return fail ("block size (1..8192 or random)", *v);
            options.blockSize = *n;
        }
        else if (arg == "--seconds" || arg == "--beats")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            const auto n = parseNumber (*v);
            if (! n || *n < 0.0 || *n > 3600.0)
                return fail (arg.substring (2), *v);
            (arg == "--seconds" ? options.seconds : options.beats) = *n;
        }
        else if (arg == "--bpm")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            const auto n = parseNumber (*v);
            if (! n || *n < 1.0 || *n > 999.0)
                return fail ("tempo (1..999)", *v);
            options.bpm = *n;
        }
        else if (arg == "--transport")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            if (*v == "play")
                options.transport = Transport::play;
            else if (*v == "stop")
                options.transport = Transport::stop;
            else if (*v == "none")
                options.transport = Transport::none;
            else
                return fail ("transport (play, stop or none)", *v);
        }
        else if (arg == "--start-ppq")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            const auto n = parseNumber (*v);
            if (! n || std::abs (*n) > 1.0e6)
                return fail ("start position", *v);
            options.startPpq = *n;
        }
        else if (arg == "--set")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            const int eq = v->indexOfChar ('=');
            if (eq <= 0 || eq == v->length() - 1)
                return fail ("parameter setting (ID=VALUE)", *v);
            options.settings.push_back ({ v->substring (0, eq).trim(), v->substring (eq + 1).trim() });
        }
        else if (arg == "--seed")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            const auto n = parseSeed (*v);
            if (! n)
                return fail ("seed (a whole number 0..4294967295)", *v);
            options.seed = *n;
        }
        else if (arg == "--banks")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            if (v->trim().isEmpty() || *v == "@")
                return fail ("pattern image (Base64 or @FILE)", *v);
            options.banks = *v;
        }
        else if (arg == "--regenerate")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            const auto n = parseWhole (*v);
            if (! n || *n < 0 || *n > 100000)
                return fail ("regeneration count (0..100000)", *v);
            options.regenerate = *n;
        }
        else if (arg == "--dump-banks")
        {
            options.dumpBanks = true;
        }
        else if (arg == "--list-presets")
        {
            options.listPresets = true;
        }
        else if (arg == "--program")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            const auto n = parseWhole (*v);
            if (! n || *n < 0 || *n > 127)
                return fail ("program (0..127)", *v);
            options.program = *n;
        }
        else if (arg == "--spectrogram" || arg == "--all-presets")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            if (v->isEmpty())
                return fail (arg == "--spectrogram" ? "spectrogram file" : "preset render folder", *v);
            (arg == "--spectrogram" ? options.spectrogram : options.allPresets) = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
        }
        else if (arg == "--spectrograms")
        {
            options.spectrograms = true;
        }
        else if (arg == "--state" || arg == "--editor-png")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            if (v->isEmpty())
                return fail (arg == "--state" ? "state file" : "editor picture file", *v);
            (arg == "--state" ? options.state : options.editorPng) = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
        }
        else if (arg == "--ui-scale")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            const auto n = parseWhole (*v);
            if (! n || *n < 50 || *n > 200)
                return fail ("UI scale (50..200)", *v);
            options.uiScale = *n;
        }
        else if (arg == "--preset")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            if (v->trim().isEmpty())
                return fail ("preset (a name or a file)", *v);
            options.preset = *v;
        }
        else if (arg == "--save-preset" || arg == "--save-state")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            if (v->isEmpty())
                return fail ("preset file", *v);
            options.savePreset = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
        }
        else if (arg == "--generate")
        {
            options.regenerate = std::max (options.regenerate, 1);
        }
        else if (arg == "--export-midi")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            if (v->isEmpty())
                return fail ("MIDI export file", *v);
            options.exportMidi = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
        }
        else if (arg == "--midi")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            options.midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
        }
        else if (arg == "--note")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            const auto note = parseQuickNote (*v);
            if (! note)
                return fail ("note (NOTE:VELOCITY:START:LENGTH, note 0..127, velocity 1..127)", *v);
            options.notes.push_back (*note);
        }
        else
        {
            error = "unknown argument: '" + arg + "'";
            return std::nullopt;
        }
    }

    if (options.seconds && options.beats)
    {
        error = "give either --seconds or --beats, not both";
        return std::nullopt;
    }
    if (options.preset.isNotEmpty() && options.program)
    {
        error = "give either --preset or --program, not both";
        return std::nullopt;
    }
    const bool batch = options.allPresets != juce::File();
    if (batch && (haveOutput || options.preset.isNotEmpty() || options.program || options.spectrogram != juce::File()
                  || options.savePreset != juce::File() || options.exportMidi != juce::File()
                  || options.editorPng != juce::File() || options.dumpBanks))
    {
        error = "--all-presets names its own files: leave out -o, --preset, --program, --spectrogram, --save-preset, "
                "--export-midi, --editor-png and --dump-banks";
        return std::nullopt;
    }
    if (options.spectrograms && ! batch)
    {
        error = "--spectrograms goes with --all-presets (for one render: --spectrogram FILE.png)";
        return std::nullopt;
    }
    if (options.spectrogram != juce::File() && ! haveOutput)
    {
        error = "--spectrogram needs a render (-o FILE.wav)";
        return std::nullopt;
    }
    if (! haveOutput && ! batch && ! options.listParams && ! options.listPresets && ! options.showHelp
        && options.editorPng == juce::File() && options.savePreset == juce::File() && ! options.dumpBanks)
    {
        error = "no output file given (-o FILE.wav, --all-presets, --editor-png, --save-preset or --dump-banks)";
        return std::nullopt;
    }
    return options;
}
} // namespace quorvex::render
