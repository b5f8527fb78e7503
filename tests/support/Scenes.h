/*
 * Fixed playing situations, played through an offline host. Each Scene lists parameter settings,
 * MIDI notes in quarters at 120 BPM, a length, rate, block size, transport flag and timed
 * parameter changes. all() holds the list; SceneHost seeds the processor, prepares the host, sets
 * the play head and applies the settings; scheduleOf stamps notes with sample times; render plays
 * the scene block by block into a stereo buffer, applying changes that fall due between blocks.
 */
#pragma once

// Busy playing situations shared by the golden-render tests and the
// benchmarks: the same notes and settings are both frozen as reference audio
// and timed.

#include "OfflineHost.h"
#include "PluginProcessor.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace scenes
{
struct Note
{
    // MIDI note number; the velocity is cast to uint8 when scheduled.
    int note;
    int velocity;
    double startQ; // quarter notes at 120 BPM
    // The note-off falls at startQ + lengthQ and is not clamped to the scene length, so it may lie
    // past the rendered end.
    double lengthQ;
};

// A parameter set by the host while the scene plays, at the first block
// boundary at or after `seconds`.
struct Change
{
    double seconds;
    // A parameter id as setParameter takes it.
    const char* id;
    float value;
};

struct Scene
{
    std::string name;
    // Applied in list order after every parameter is reset, so a later entry for the same id would
    // win.
    std::vector<std::pair<const char*, float>> settings;
    std::vector<Note> notes;
    // Render length; total samples are seconds * sampleRate truncated, e.g. 0.75 s at 44100 Hz is
    // 33075.
    double seconds;
    double sampleRate = 48000.0;
    // The first four scenes give only name, settings, notes and seconds, and so run at these
    // defaults.
    int blockSize = 512;
    bool transportPlaying = false;    // a playing host at 120 BPM (the sequencer runs); else no transport
    // Must stay sorted: render walks the changes with one index and stops at the first that is not
    // yet due, so an early entry placed after a later one waits for it.
    std::vector<Change> changes = {}; // in time order
};

// Test output names a scene instead of dumping its bytes.
inline void PrintTo (const Scene& scene, std::ostream* os) { *os << scene.name; }

inline const std::vector<Scene>& all()
{
    // A function-local static, built once on the first call and shared by reference afterwards. At
    // 120 BPM a second is two quarters: the first scene's last note, from 1.75 to 1.95 quarters,
    // ends before its 1.0 s end, while the two-quarter chords in the 0.5 s scenes end at 1 s, so
    // their note-offs fall past the render.
    static const std::vector<Scene> list {
        { "tb303_acid_line_fx",
          { { "model", 2.0f },     { "vcf_freq", 3.5f }, { "vcf_res", 8.0f },  { "vcf_env", 7.0f }, { "env_d", 3.0f },
            { "mix_acc", 9.0f },   { "mix_sqr", 0.0f },  { "mix_saw", 10.0f }, { "sec_lfo", 1.0f }, { "sec_vco", 1.0f },
            { "sec_mixer", 1.0f }, { "sec_vcf", 1.0f },  { "sec_vca", 1.0f },  { "sec_env", 1.0f }, { "satch", 5.0f },
            { "del_mix", 4.0f },   { "del_fb", 5.0f },   { "del_time", 5.0f }, { "rev_mix", 3.0f }, { "porta", 3.0f } },
          { { 36, 120, 0.0, 0.2 },
            { 36, 80, 0.25, 0.2 },
            { 48, 110, 0.5, 0.3 },
            { 39, 80, 0.75, 0.2 },
            { 43, 127, 1.0, 0.2 },
            { 36, 90, 1.25, 0.5 },
            { 46, 120, 1.5, 0.2 },
            { 41, 80, 1.75, 0.2 } },
          1.0 },
        { "mc202_six_poly",
          { { "model", 0.0f },
            { "poly", 1.0f },
            { "mix_saw", 8.0f },
            { "mix_sqr", 6.0f },
            { "mix_sub", 5.0f },
            { "vcf_freq", 6.5f },
            { "vcf_res", 9.8f },
            { "vcf_env", 6.0f },
            { "vca_mode", 0.0f },
            { "env_s", 7.0f },
            { "env_a", 1.0f },
            { "pwm_src", 0.0f },
            { "vco_mod", 3.0f },
            { "vcf_mod", 2.0f } },
          { { 48, 100, 0.0, 2.0 },
            { 52, 110, 0.0, 2.0 },
            { 55, 90, 0.0, 2.0 },
            { 59, 120, 0.1, 2.0 },
            { 62, 100, 0.1, 2.0 },
            { 65, 105, 0.1, 2.0 } },
          0.5 },
        { "vazarov_six_drive_stepper",
          { { "model", 1.0f },
            { "poly", 1.0f },
            { "bb_tri", 7.0f },
            { "bb_drive", 8.0f },
            { "bb_dist", 6.0f },
            { "bb_cstep", 5.0f },
            { "mix_saw", 6.0f },
            { "vcf_freq", 5.0f },
            { "vcf_res", 7.0f },
            { "vcf_env", 8.0f },
            { "vca_mode", 0.0f },
            { "env_s", 6.0f },
            { "sec_env", 1.0f },
            { "sec_vca", 1.0f } },
          { { 36, 110, 0.0, 2.0 },
            { 43, 100, 0.0, 2.0 },
            { 48, 120, 0.0, 2.0 },
            { 51, 90, 0.05, 2.0 },
            { 55, 100, 0.05, 2.0 },
            { 60, 127, 0.05, 2.0 } },
          0.5 },
        { "mc202_lfo_glide",
          { { "model", 0.0f },
            { "porta", 6.0f },
            { "vco_mod", 6.0f },
            { "lfo_rate", 7.0f },
            { "fx_sync", 0.0f },
            { "pwm_src", 0.0f },
            { "pwm", 8.0f },
            { "vcf_mod", 5.0f },
            { "vcf_res", 6.0f },
            { "mix_sub", 7.0f },
            { "sub_type", 2.0f },
            { "mix_saw", 7.0f },
            { "grit", 1.0f },
            { "del_mix", 3.0f } },
          { { 36, 100, 0.0, 0.6 }, { 48, 120, 0.5, 0.6 }, { 41, 100, 1.0, 0.8 } },
          0.75 },

        // One scene per model and voice mode with every source, both LFO
        // routes, glide, accents and section switches, at other rates and
        // odd block sizes.
        { "tb303_mono_all_sources_44k",
          { { "model", 2.0f },     { "mix_saw", 6.0f }, { "mix_sqr", 5.0f }, { "mix_sub", 4.0f },  { "sub_type", 1.0f },
            { "pwm", 3.0f },       { "pwm_src", 0.0f }, { "vco_mod", 4.0f }, { "vcf_mod", 5.0f },  { "lfo_rate", 6.0f },
            { "lfo_delay", 2.0f }, { "fx_sync", 0.0f }, { "porta", 4.0f },   { "vcf_freq", 4.0f }, { "vcf_res", 9.0f },
            { "vcf_env", 6.0f },   { "mix_acc", 8.0f }, { "env_d", 4.0f },   { "sec_lfo", 1.0f },  { "sec_vco", 1.0f },
            { "sec_mixer", 1.0f }, { "sec_vcf", 1.0f }, { "sec_vca", 0.0f }, { "sec_env", 1.0f },  { "fx_on", 0.0f } },
          { { 33, 127, 0.0, 0.4 }, { 45, 90, 0.3, 0.4 }, { 40, 110, 0.7, 0.25 }, { 36, 60, 1.0, 0.5 } },
          0.75,
          44100.0,
          37 },
        { "mc202_mono_all_sources_96k",
          { { "model", 0.0f },    { "mix_saw", 5.0f }, { "mix_sqr", 7.0f },  { "mix_sub", 6.0f }, { "sub_type", 2.0f },
            { "pwm", 6.0f },      { "pwm_src", 2.0f }, { "vco_mod", 2.0f },  { "vcf_mod", 3.0f }, { "lfo_rate", 4.0f },
            { "fx_sync", 1.0f },  { "porta", 6.0f },   { "vcf_freq", 5.0f }, { "vcf_res", 7.5f }, { "vcf_env", 5.0f },
            { "vca_mode", 0.0f }, { "env_a", 1.0f },   { "env_d", 5.0f },    { "env_s", 4.0f },   { "env_r", 3.0f },
            { "mix_acc", 6.0f },  { "fx_on", 0.0f } },
          { { 36, 120, 0.0, 0.3 }, { 43, 80, 0.2, 0.4 }, { 48, 127, 0.55, 0.3 }, { 31, 100, 0.9, 0.4 } },
          0.6,
          96000.0,
          301 },
        { "vazarov_mono_drive_48k",
          { { "model", 1.0f },   { "mix_saw", 7.0f },  { "mix_sqr", 3.0f }, { "bb_tri", 5.0f },   { "bb_drive", 6.0f },
            { "bb_dist", 4.0f }, { "bb_cstep", 3.0f }, { "vco_mod", 3.0f }, { "lfo_rate", 7.0f }, { "fx_sync", 0.0f },
            { "porta", 3.0f },   { "vcf_freq", 4.5f }, { "vcf_res", 8.0f }, { "vcf_env", 7.0f },  { "mix_acc", 7.0f },
            { "sec_lfo", 1.0f }, { "sec_vco", 0.0f },  { "sec_env", 1.0f }, { "sec_vca", 1.0f },  { "env_d", 3.0f },
            { "fx_on", 0.0f } },
          { { 38, 110, 0.0, 0.3 }, { 50, 127, 0.25, 0.3 }, { 41, 70, 0.5, 0.5 }, { 45, 105, 0.9, 0.3 } },
          0.7,
          48000.0,
          1000 },
        { "tb303_six_poly_96k",
          { { "model", 2.0f },
            { "poly", 1.0f },
            { "mix_saw", 8.0f },
            { "mix_sqr", 4.0f },
            { "mix_sub", 3.0f },
            { "vcf_freq", 5.5f },
            { "vcf_res", 7.0f },
            { "vcf_env", 5.0f },
            { "vca_mode", 0.0f },
            { "env_s", 6.0f },
            { "vco_mod", 2.0f },
            { "vcf_mod", 3.0f },
            { "sec_lfo", 1.0f },
            { "sec_vco", 1.0f },
            { "sec_mixer", 1.0f },
            { "sec_vcf", 1.0f },
            { "sec_vca", 1.0f },
            { "sec_env", 1.0f },
            { "fx_on", 0.0f } },
          { { 40, 100, 0.0, 1.0 },
            { 47, 120, 0.05, 1.0 },
            { 52, 90, 0.1, 1.0 },
            { 55, 110, 0.15, 1.0 },
            { 59, 127, 0.2, 1.0 },
            { 64, 80, 0.25, 1.0 } },
          0.5,
          96000.0,
          999 },
        { "mc202_six_poly_44k_fx",
          { { "model", 0.0f },
            { "poly", 1.0f },
            { "mix_saw", 6.0f },
            { "mix_sqr", 6.0f },
            { "pwm_src", 1.0f },
            { "pwm", 2.0f },
            { "vcf_freq", 6.0f },
            { "vcf_res", 5.0f },
            { "vca_mode", 0.0f },
            { "env_s", 8.0f },
            { "env_r", 4.0f },
            { "satch", 3.0f },
            { "del_mix", 3.0f },
            { "rev_mix", 2.0f } },
          { { 45, 100, 0.0, 0.6 },
            { 49, 100, 0.0, 0.6 },
            { 52, 100, 0.0, 0.6 },
            { 57, 100, 0.3, 0.6 },
            { 61, 100, 0.3, 0.6 },
            { 64, 100, 0.3, 0.6 },
            { 69, 127, 0.6, 0.3 } },
          0.6,
          44100.0,
          129 },
        { "vazarov_six_poly_48k_odd_blocks",
          { { "model", 1.0f },
            { "poly", 1.0f },
            { "mix_saw", 5.0f },
            { "bb_tri", 6.0f },
            { "bb_drive", 4.0f },
            { "bb_dist", 7.0f },
            { "vcf_freq", 6.0f },
            { "vcf_res", 6.0f },
            { "vca_mode", 0.0f },
            { "env_s", 5.0f },
            { "vco_mod", 1.5f },
            { "fx_on", 0.0f } },
          { { 33, 100, 0.0, 0.8 },
            { 40, 90, 0.02, 0.8 },
            { 45, 127, 0.04, 0.8 },
            { 48, 80, 0.06, 0.8 },
            { 52, 110, 0.08, 0.8 },
            { 57, 100, 0.1, 0.8 } },
          0.5,
          48000.0,
          77 },
        // The sequencer's slides and accents (the default preset's pattern),
        // transposed by a held key.
        { "tb303_sequence_slides_accents",
          { { "model", 2.0f },
            { "seq_on", 1.0f },
            { "seq_notes", 16.0f },
            { "seq_slide", 60.0f },
            { "seq_accent", 60.0f },
            { "vcf_freq", 3.5f },
            { "vcf_res", 8.5f },
            { "vcf_env", 7.0f },
            { "mix_acc", 9.0f },
            { "mix_saw", 10.0f },
            { "mix_sqr", 0.0f },
            { "fx_on", 0.0f } },
          { { 45, 100, 1.0, 1.0 } },
          1.0,
          48000.0,
          256,
          true },
        // Sources and the effects switched on and off under held notes: the
        // waveform and the effects continue where they would have been.
        { "tb303_levels_switched_mid_note",
          { { "model", 2.0f },
            { "mix_saw", 6.0f },
            { "mix_sqr", 0.0f },
            { "mix_sub", 0.0f },
            { "vcf_freq", 5.0f },
            { "vcf_res", 6.0f },
            { "vca_mode", 0.0f },
            { "env_s", 8.0f },
            { "fx_on", 0.0f },
            { "del_mix", 5.0f },
            { "del_fb", 5.0f },
            { "rev_mix", 4.0f },
            { "satch", 4.0f } },
          { { 40, 100, 0.0, 1.6 } },
          1.0,
          48000.0,
          64,
          false,
          { { 0.2, "mix_sqr", 6.0f },
            { 0.35, "mix_sub", 5.0f },
            { 0.5, "fx_on", 1.0f },
            { 0.65, "mix_sqr", 0.0f },
            { 0.75, "fx_on", 0.0f },
            { 0.85, "mix_sub", 0.0f } } },
        { "mc202_six_poly_levels_switched",
          { { "model", 0.0f },
            { "poly", 1.0f },
            { "mix_saw", 5.0f },
            { "mix_sqr", 0.0f },
            { "mix_sub", 0.0f },
            { "vca_mode", 0.0f },
            { "env_s", 7.0f },
            { "vcf_freq", 6.0f },
            { "fx_on", 0.0f },
            { "del_mix", 4.0f } },
          { { 36, 100, 0.0, 1.6 },
            { 43, 100, 0.0, 1.6 },
            { 48, 100, 0.0, 1.6 },
            { 52, 100, 0.0, 1.6 },
            { 55, 100, 0.0, 1.6 },
            { 60, 100, 0.0, 1.6 } },
          0.75,
          44100.0,
          147,
          false,
          { { 0.15, "mix_sub", 6.0f },
            { 0.3, "mix_sqr", 5.0f },
            { 0.4, "fx_on", 1.0f },
            { 0.55, "mix_sub", 0.0f },
            { 0.6, "fx_on", 0.0f } } },
    };
    // Several block sizes do not divide their render length: 33075 samples in blocks of 37 make
    // 893 whole blocks plus 34 samples.
    return list;
}

// Every parameter at its layout default, then the scene's own settings, so a
// scene does not depend on what the constructor loaded.
inline void apply (QuorvexProcessor& processor, const Scene& scene)
{
    quorvex::host::resetParameters (processor);
    for (const auto& [id, value] : scene.settings)
        quorvex::host::setParameter (processor, id, value);
}

// The scene's MIDI at 120 BPM, each event on the sample its time falls in.
inline quorvex::host::MidiSchedule scheduleOf (const Scene& scene, double sampleRate)
{
    // Two quarters a second at 120 BPM makes a quarter half the sample rate: 24000 samples at 48
    // kHz.
    const double samplesPerQuarter = sampleRate / 2.0;
    quorvex::host::MidiSchedule schedule;
    for (const auto& n : scene.notes)
    {
        // Each time floors to the sample it falls in: a note at 0.3 quarters at 44100 Hz starts at
        // 0.3 * 22050 = 6615.
        schedule.add (juce::MidiMessage::noteOn (1, n.note, static_cast<juce::uint8> (n.velocity)),
                      std::floor (n.startQ * samplesPerQuarter));
        schedule.add (juce::MidiMessage::noteOff (1, n.note), std::floor ((n.startQ + n.lengthQ) * samplesPerQuarter));
    }
    // Each off is added right after its on, so the list is out of time order whenever a note
    // starts before an earlier one ends; sorting restores the order.
    schedule.sort();
    return schedule;
}

// A processor set up for the scene as the golden renders and the benchmarks
// play it.
struct SceneHost
{
    SceneHost (const Scene& scene, juce::int64 seed)
    {
        processor.seedRandomness (seed);
        host.prepare (scene.sampleRate, scene.blockSize);
        // Report and playing both follow the one flag: a scene has either a full, running
        // transport or none.
        host.playHead.report = scene.transportPlaying ? quorvex::host::OfflinePlayHead::Report::everything
                                                      : quorvex::host::OfflinePlayHead::Report::none;
        host.playHead.playing = scene.transportPlaying;
        apply (processor, scene);
    }

    // processor is declared before host, so it is constructed first and host can take it in its
    // initialiser; host is destroyed first.
    QuorvexProcessor processor;
    quorvex::host::OfflineHost host { processor };
};

// Renders the whole scene in its fixed blocks into a stereo buffer.
inline juce::AudioBuffer<float> render (const Scene& scene)
{
    // Every render of a scene seeds the processor with 1234, so repeated renders start from the
    // same random state.
    SceneHost sceneHost (scene, 1234);
    auto schedule = scheduleOf (scene, scene.sampleRate);
    // Truncates: 0.6 s at 44100 Hz gives 26460 samples.
    const int total = static_cast<int> (scene.seconds * scene.sampleRate);
    juce::AudioBuffer<float> out (2, total);
    // Index of the next change not yet applied; it lives outside the callback so it carries across
    // blocks.
    size_t nextChange = 0;
    sceneHost.host.renderSpan (total, quorvex::host::BlockSizes::fixed (scene.blockSize), schedule,
                               [&] (const juce::AudioBuffer<float>& block, juce::int64 pos) {
                                   for (int ch = 0; ch < 2; ++ch)
                                       out.copyFrom (ch, static_cast<int> (pos), block, ch, 0, block.getNumSamples());
                                   const auto end = static_cast<double> (pos + block.getNumSamples());
                                   // A change is due once its sample time is at or before the end
                                   // of the block just rendered, so it takes effect from the next
                                   // block: 0.2 s at 48 kHz is sample 9600, the end of the 150th
                                   // 64-sample block, and 0.15 s at 44100 Hz is 6615, the end of
                                   // the 45th 147-sample block.
                                   for (; nextChange < scene.changes.size()
                                        && scene.changes[nextChange].seconds * scene.sampleRate <= end;
                                        ++nextChange)
                                       quorvex::host::setParameter (sceneHost.processor, scene.changes[nextChange].id,
                                                                    scene.changes[nextChange].value);
                                   return true;
                               });
    return out;
}
} // namespace scenes
