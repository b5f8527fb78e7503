/*
 * Parses the renderer's command line into RenderOptions and builds its help text from the same
 * table. Each Option names its spellings, a value placeholder, help lines and an Apply function
 * that either writes into RenderOptions or returns what the value should have been. parseArguments
 * looks each argument up, takes the following argument as its value when the option has a
 * placeholder, and applies it. Once every argument is read, it rejects conflicting or incomplete
 * combinations. totalSamples derives the render length from --beats through the tempo map or from
 * --seconds, with 4 seconds as the default.
 */
#include "RenderOptions.h"

#include "OfflineHost.h"

#include <cmath>
#include <functional>

namespace quorvex::render
{
namespace
{
using host::parseNumber;

// Accepts only whole values no larger than 1e9 in size, so the int cast cannot overflow; 3.5 is
// rejected.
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
    // Ten digits at most keeps getLargeIntValue within 64 bits; 9999999999 passes this check and
    // is then rejected as above 4294967295.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || trimmed.length() > 10 || ! trimmed.containsOnly ("0123456789"))
        return std::nullopt;
    const auto value = trimmed.getLargeIntValue();
    if (value > 4294967295LL)
        return std::nullopt;
    return static_cast<juce::uint32> (value);
}

// QUARTERS:BPM, the position not before the song's start.
std::optional<host::TempoChange> parseTempoChange (const juce::String& text)
{
    // "4:140" splits into position 4 and tempo 140; any other number of parts is rejected.
    const auto parts = juce::StringArray::fromTokens (text, ":", "");
    if (parts.size() != 2)
        return std::nullopt;
    const auto ppq = parseNumber (parts[0]);
    const auto bpm = parseNumber (parts[1]);
    // Position 0 to 1e6 quarters, and tempo 1 to 999, the same range --bpm accepts.
    if (! ppq || ! bpm || *ppq < 0.0 || *ppq > 1.0e6 || *bpm < 1.0 || *bpm > 999.0)
        return std::nullopt;
    return host::TempoChange { *ppq, *bpm };
}

// START:END in quarter notes, END after START.
std::optional<std::pair<double, double>> parseLoop (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, ":", "");
    if (parts.size() != 2)
        return std::nullopt;
    const auto start = parseNumber (parts[0]);
    const auto end = parseNumber (parts[1]);
    // END equal to START fails the negated comparison, so a loop always has positive length.
    if (! start || ! end || *start < -1.0e6 || *end > 1.0e6 || ! (*end > *start))
        return std::nullopt;
    return std::make_pair (*start, *end);
}

// "36:100:0:1" gives note 36 at velocity 100, starting at quarter 0 and lasting one quarter.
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
    // Velocity starts at 1 because a MIDI note-on with velocity 0 acts as a note-off; the length
    // must be positive so the note-off comes after the note-on.
    if (*note < 0 || *note > 127 || *velocity < 1 || *velocity > 127 || *start < 0.0 || *length <= 0.0)
        return std::nullopt;
    return QuickNote { *note, *velocity, *start, *length };
}

// Relative paths resolve against the working folder at parse time.
juce::File fileFrom (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); }

// What an option does with its value: nothing when it is fine, else what the
// value should have been ("invalid <that>: 'value'").
using Problem = std::optional<juce::String>;
using Apply = std::function<Problem (RenderOptions&, const juce::String& value)>;

// One command-line option: its names (the first is the one help shows), the
// placeholder of its value (none for a flag), its help text (lines after the
// first are continuations) and what it does.
struct Option
{
    // findOption matches every spelling exactly; usageText shows only the first.
    std::vector<const char*> names;
    // nullptr marks a flag: parseArguments consumes no following argument and passes an empty
    // value.
    const char* value;
    // usageText indents lines after the first under the help column.
    const char* help;
    // Returns an empty Problem on success, or the wording parseArguments puts into "invalid
    // <what>: '<value>'".
    Apply apply;
};

// A value in [lo, hi], read by parse, into target.
template <typename Target, typename Parse>
Apply rangedInto (Target RenderOptions::*target, double lo, double hi, const char* what, Parse parse)
{
    // Captures the member pointer, bounds, wording and parser by value, so the table's lambdas
    // need nothing alive beyond the call. The target is left unchanged when the value fails.
    return [=] (RenderOptions& o, const juce::String& v) -> Problem {
        const auto n = parse (v);
        if (! n || *n < lo || *n > hi)
            return juce::String (what);
        o.*target = *n;
        return {};
    };
}

template <typename Target>
Apply wholeInto (Target RenderOptions::*target, int lo, int hi, const char* what)
{
    // The int bounds are compared as doubles against the parsed value.
    return rangedInto (target, lo, hi, what, parseWhole);
}

template <typename Target>
Apply numberInto (Target RenderOptions::*target, double lo, double hi, const char* what)
{
    return rangedInto (target, lo, hi, what, parseNumber);
}

// A file named relative to the working folder into target.
Apply fileInto (juce::File RenderOptions::*target, const char* what)
{
    // Only an empty value is rejected; whether the file exists is not checked here.
    return [=] (RenderOptions& o, const juce::String& v) -> Problem {
        if (v.isEmpty())
            return juce::String (what);
        o.*target = fileFrom (v);
        return {};
    };
}

Apply flag (bool RenderOptions::*target)
{
    // A flag ignores its value, and giving it twice has the same effect as once.
    return [=] (RenderOptions& o, const juce::String&) -> Problem {
        o.*target = true;
        return {};
    };
}

const std::vector<Option>& options()
{
    // Laid out by hand: one option a line.
    // clang-format off
    static const std::vector<Option> table {
        { { "-o", "--output" }, "FILE.wav", "output file (32-bit float WAV)", fileInto (&RenderOptions::output, "output file") },
        { { "--channels" }, "1|2", "output channels (default 2)", wholeInto (&RenderOptions::channels, 1, 2, "channel count (1 or 2)") },
        { { "--sample-rate" }, "R", "sample rate in Hz, 22050..192000 (default 48000)",
          numberInto (&RenderOptions::sampleRate, 22050.0, 192000.0, "sample rate (22050..192000)") },
        { { "--block" }, "N|random", "block size 1..8192, or random sizes 1..2048 (default 512)",
          [] (RenderOptions& o, const juce::String& v) -> Problem {
              // "random" is checked before any number is parsed and leaves blockSize as it was.
              if (v == "random")
              {
                  o.randomBlocks = true;
                  return {};
              }
              const auto n = parseWhole (v);
              if (! n || *n < 1 || *n > 8192)
                  return juce::String ("block size (1..8192 or random)");
              o.blockSize = *n;
              return {};
          } },
        { { "--seconds" }, "S", "render length in seconds (default 4)", numberInto (&RenderOptions::seconds, 0.0, 3600.0, "seconds") },
        { { "--beats" }, "Q", "render length in quarter notes", numberInto (&RenderOptions::beats, 0.0, 3600.0, "beats") },
        { { "--bpm" }, "B", "host tempo, 1..999 (default 120)", numberInto (&RenderOptions::bpm, 1.0, 999.0, "tempo (1..999)") },
        { { "--tempo-change" }, "Q:B",
          "tempo B (1..999) from Q quarter notes on (repeatable);\n"
          "the play head reports each block's tempo by this map,\n"
          "and MIDI is placed by it",
          [] (RenderOptions& o, const juce::String& v) -> Problem {
              const auto change = parseTempoChange (v);
              if (! change)
                  return juce::String ("tempo change (QUARTERS:BPM, quarters 0..1000000, tempo 1..999)");
              // Each --tempo-change is appended in command-line order; nothing here sorts them or
              // removes duplicates.
              o.tempoChanges.push_back (*change);
              return {};
          } },
        { { "--loop" }, "A:B",
          "loop the transport from A to B quarter notes: after the\n"
          "block that reaches B comes one at A (B on a block boundary\n"
          "loops as a DAW does); MIDI plays once, unlooped",
          [] (RenderOptions& o, const juce::String& v) -> Problem {
              // A later --loop replaces an earlier one.
              o.loop = parseLoop (v);
              if (! o.loop)
                  return juce::String ("loop (START:END in quarter notes, END after START)");
              return {};
          } },
        { { "--transport" }, "play|stop|none", "host transport (default play)",
          [] (RenderOptions& o, const juce::String& v) -> Problem {
              // The words are matched exactly and case-sensitively.
              if (v == "play")
                  o.transport = Transport::play;
              else if (v == "stop")
                  o.transport = Transport::stop;
              else if (v == "none")
                  o.transport = Transport::none;
              else
                  return juce::String ("transport (play, stop or none)");
              return {};
          } },
        { { "--start-ppq" }, "Q", "transport start position in quarter notes (default 0)",
          numberInto (&RenderOptions::startPpq, -1.0e6, 1.0e6, "start position") },
        { { "--state" }, "FILE", "restore a host state blob before everything else", fileInto (&RenderOptions::state, "state file") },
        { { "--preset" }, "NAME|FILE",
          "load a preset before the --set options: a name from the preset list\n"
          "(exact, else ignoring case), or a preset file",
          [] (RenderOptions& o, const juce::String& v) -> Problem {
              // Only blank values are rejected; the name is kept as text and not looked up here.
              if (v.trim().isEmpty())
                  return juce::String ("preset (a name or a file)");
              o.preset = v;
              return {};
          } },
        { { "--program" }, "N", "load entry N of the preset list (the host's program N)",
          wholeInto (&RenderOptions::program, 0, 127, "program (0..127)") },
        { { "--list-presets" }, nullptr, "print the preset list (index, Folder/Name) and exit", flag (&RenderOptions::listPresets) },
        { { "--save-preset", "--save-state" }, "FILE", "save the state after rendering as a preset file (also --save-state)",
          fileInto (&RenderOptions::savePreset, "preset file") },
        { { "--set" }, "ID=VALUE", "set a parameter's raw value or choice label (repeatable)",
          [] (RenderOptions& o, const juce::String& v) -> Problem {
              const int eq = v.indexOfChar ('=');
              // A missing '=' (-1) or an empty ID (0) is rejected, as is '=' as the last
              // character; "cutoff=0.5" stores ID cutoff and value 0.5.
              if (eq <= 0 || eq == v.length() - 1)
                  return juce::String ("parameter setting (ID=VALUE)");
              o.settings.push_back ({ v.substring (0, eq).trim(), v.substring (eq + 1).trim() });
              return {};
          } },
        { { "--midi" }, "FILE.mid", "play a Standard MIDI File, all tracks merged",
          [] (RenderOptions& o, const juce::String& v) -> Problem {
              // The path is stored without checks; the file is checked when it is read.
              o.midiFile = fileFrom (v);
              return {};
          } },
        { { "--note" }, "N:VEL:START:LEN",
          "play a note, times in quarter notes (repeatable)\n"
          "(--note and --midi events go to the nearest sample, halves up)",
          [] (RenderOptions& o, const juce::String& v) -> Problem {
              const auto note = parseQuickNote (v);
              if (! note)
                  return juce::String ("note (NOTE:VELOCITY:START:LENGTH, note 0..127, velocity 1..127)");
              o.notes.push_back (*note);
              return {};
          } },
        { { "--seed" }, "N",
          "seed the grit noise and the pattern generator, 0..4294967295;\n"
          "applied after the state, preset, --banks and --set options, when\n"
          "the default preset has already been loaded, and before --regenerate",
          [] (RenderOptions& o, const juce::String& v) -> Problem {
              const auto n = parseSeed (v);
              if (! n)
                  return juce::String ("seed (a whole number 0..4294967295)");
              o.seed = *n;
              return {};
          } },
        { { "--banks" }, "B64|@FILE", "load a pattern image (2064 bytes, standard Base64)",
          [] (RenderOptions& o, const juce::String& v) -> Problem {
              // A lone "@" names no file; otherwise the text is stored without decoding.
              if (v.trim().isEmpty() || v == "@")
                  return juce::String ("pattern image (Base64 or @FILE)");
              o.banks = v;
              return {};
          } },
        { { "--regenerate" }, "K", "generate a new pattern set K times before rendering",
          wholeInto (&RenderOptions::regenerate, 0, 100000, "regeneration count (0..100000)") },
        { { "--generate" }, nullptr, "the same as --regenerate 1",
          [] (RenderOptions& o, const juce::String&) -> Problem {
              // Raises the count to at least 1 but keeps a larger --regenerate in either order; a
              // later --regenerate 0 still sets it back to 0.
              o.regenerate = std::max (o.regenerate, 1);
              return {};
          } },
        { { "--dump-banks" }, nullptr, "print the pattern image as one line of Base64 at the end", flag (&RenderOptions::dumpBanks) },
        { { "--export-midi" }, "FILE.mid", "write the sequencer pattern as a MIDI file after rendering",
          fileInto (&RenderOptions::exportMidi, "MIDI export file") },
        { { "--editor-png" }, "FILE.png", "draw the editor for the final state", fileInto (&RenderOptions::editorPng, "editor picture file") },
        { { "--ui-scale" }, "P", "editor picture zoom in percent, 50..200 (default: the state's)",
          wholeInto (&RenderOptions::uiScale, 50, 200, "UI scale (50..200)") },
        { { "--spectrogram" }, "FILE.png", "draw a spectrogram of the render (1200 x 500)",
          fileInto (&RenderOptions::spectrogram, "spectrogram file") },
        { { "--all-presets" }, "DIR",
          "render every preset of the list to DIR/Folder/Name.wav (and\n"
          "DIR/Folder/Name.mid for sequence presets); presets without the\n"
          "sequencer play a fixed bass riff",
          fileInto (&RenderOptions::allPresets, "preset render folder") },
        { { "--spectrograms" }, nullptr, "with --all-presets: DIR/Folder/Name.png as well", flag (&RenderOptions::spectrograms) },
        { { "--list-params" }, nullptr, "print the parameters and exit", flag (&RenderOptions::listParams) },
        { { "--layout-json" }, nullptr, "print the editor's layout tables as JSON and exit", flag (&RenderOptions::layoutJson) },
        { { "--help", "-h" }, nullptr, "show this text", flag (&RenderOptions::showHelp) },
    };
    // clang-format on
    return table;
}

const Option* findOption (const juce::String& arg)
{
    // Linear search over every spelling; the first table entry with an exact match wins.
    for (const auto& option : options())
        for (const auto* name : option.names)
            if (arg == name)
                return &option;
    return nullptr;
}
} // namespace

juce::int64 RenderOptions::totalSamples() const
{
    // With --beats the length runs from startPpq through the tempo map; without it, seconds times
    // the rate, so 2.5 s at 44100 Hz gives 110250 samples.
    if (beats)
        return static_cast<juce::int64> (std::llround (tempoMap().samplesFor (startPpq, *beats, sampleRate)));
    return static_cast<juce::int64> (std::llround ((seconds ? *seconds : 4.0) * sampleRate));
}

juce::String usageText()
{
    constexpr int helpColumn = 27;
    juce::String text =
        "Usage: quorvex-render -o FILE.wav [options]\n"
        "   or: quorvex-render --all-presets DIR [options]\n"
        "Without -o nothing is rendered, which --editor-png, --save-preset and --dump-banks allow.\n"
        "\n";
    for (const auto& option : options())
    {
        auto left = "  " + juce::String (option.names.front())
            + (option.value != nullptr ? juce::String (" ") + option.value : "");
        const auto lines = juce::StringArray::fromLines (option.help);
        for (int i = 0; i < lines.size(); ++i)
        {
            const auto lead = i == 0 ? left : juce::String();
            // Pads the left part to 27 characters; a left part of 27 or more gets two spaces so
            // the help text does not touch it. "  --sample-rate R" has 17 characters and gets 10
            // spaces, and continuation lines get 27 spaces.
            text << lead.paddedRight (' ', helpColumn) << (lead.length() >= helpColumn ? "  " : "") << lines[i] << "\n";
        }
    }
    return text;
}

std::optional<RenderOptions> parseArguments (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;
    // First phase: each argument is applied in order, so for repeated single-value options the
    // last one wins.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto* option = findOption (arg);
        if (option == nullptr)
        {
            error = "unknown argument: '" + arg + "'";
            return std::nullopt;
        }
        juce::String value;
        if (option->value != nullptr)
        {
            if (i + 1 >= args.size())
            {
                error = "missing value after " + arg;
                return std::nullopt;
            }
            // The next argument is taken as the value even if it looks like an option, so "--bpm
            // --seed" fails as an invalid tempo.
            value = args[++i];
        }
        if (const auto problem = option->apply (options, value))
        {
            error = "invalid " + *problem + ": '" + value + "'";
            return std::nullopt;
        }
    }

    const bool haveOutput = options.output != juce::File();
    // Combination checks run only after every argument is read, so they do not depend on argument
    // order.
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
    // A batch run writes its own per-preset files, so any single-render output option is refused
    // alongside it.
    if (batch
        && (haveOutput || options.preset.isNotEmpty() || options.program || options.spectrogram != juce::File()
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
    // Some action is required: a render, a batch, a listing or help, or one of the outputs that
    // work without -o.
    if (! haveOutput && ! batch && ! options.listParams && ! options.listPresets && ! options.layoutJson
        && ! options.showHelp && options.editorPng == juce::File() && options.savePreset == juce::File()
        && ! options.dumpBanks)
    {
        error = "no output file given (-o FILE.wav, --all-presets, --editor-png, --save-preset or --dump-banks)";
        return std::nullopt;
    }
    return options;
}
} // namespace quorvex::render
