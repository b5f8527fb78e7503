#include "RenderOptions.h"

#include <cmath>

namespace quorvex::render
{
namespace
{
// Strict number parsing: the whole text must be a finite number.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const double value = std::strtod (start, &end);
    if (end == start || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<int> parseWhole (const juce::String& text)
{
    const auto value = parseNumber (text);
    if (! value || *value != std::floor (*value) || std::abs (*value) > 1.0e9)
        return std::nullopt;
    return static_cast<int> (*value);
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
           "       (-o may be left out with --editor-png or --save-preset: nothing is rendered then)\n"
           "  -o FILE.wav              output file (32-bit float WAV)\n"
           "  --channels 1|2           output channels (default 2)\n"
           "  --sample-rate R          sample rate in Hz, 22050..192000 (default 48000)\n"
           "  --block N|random         block size 1..8192, or random sizes 1..2048 (default 512)\n"
           "  --seconds S | --beats Q  render length (default 4 seconds)\n"
           "  --bpm B                  host tempo, 1..999 (default 120)\n"
           "  --transport play|stop|none  host transport (default play)\n"
           "  --start-ppq Q            transport start position in quarter notes (default 0)\n"
           "  --state FILE             restore a host state blob before everything else\n"
           "  --preset FILE            load a preset file before the --set options\n"
           "  --save-preset FILE       save the state after rendering as a preset file\n"
           "  --set ID=VALUE           set a parameter's raw value or choice label (repeatable)\n"
           "  --midi FILE.mid          play a Standard MIDI File, all tracks merged\n"
           "  --note N:VEL:START:LEN   play a note, times in quarter notes (repeatable)\n"
           "  --seed N                 seed the grit noise and the pattern generator\n"
           "  --generate               generate a new pattern set before rendering\n"
           "  --export-midi FILE.mid   write the sequencer pattern as a MIDI file after rendering\n"
           "  --editor-png FILE.png    draw the editor for the final state\n"
           "  --ui-scale P             editor picture zoom in percent, 50..200 (default: the state's)\n"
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
            const auto n = parseWhole (*v);
            if (! n)
                return fail ("seed (a whole number)", *v);
            options.seed = *n;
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
        else if (arg == "--preset" || arg == "--save-preset")
        {
            const auto v = needValue();
            if (! v)
                return std::nullopt;
            if (v->isEmpty())
                return fail ("preset file", *v);
            (arg == "--preset" ? options.preset : options.savePreset) = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
        }
        else if (arg == "--generate")
        {
            options.generate = true;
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
    if (! haveOutput && ! options.listParams && ! options.showHelp && options.editorPng == juce::File()
        && options.savePreset == juce::File())
    {
        error = "no output file given (-o FILE.wav, --editor-png or --save-preset)";
        return std::nullopt;
    }
    return options;
}
} // namespace quorvex::render
