#!/usr/bin/env python3
"""Plays the synthesizer in Ardour 7 and compares Ardour's export with
quorvex-render, sample for sample.

For each case and plug-in format: a new Ardour session (dummy backend,
48 kHz, 512-sample periods, 120 BPM or the case's tempo changes, 4/4) with
one MIDI track playing the
plug-in, a MIDI region from a Standard MIDI File, and an export of the
master bus as 32-bit float WAV; then the renderer plays the same file with
the same parameters. Ardour 7.3's Lua cannot import MIDI, so the region is
written into the saved session file and the session is loaded again in a
new process: every case also goes through a save and a reload.

Export does not loop, so a case with a loop range (also written into the
session file) plays it instead, in real time from the range's start with the
transport looping, and records the track's output on a second track; the
recording is compared with the renderer's --loop.

Exit status: 0 when every comparison passes, 1 when one fails, 2 for bad
arguments or a run that could not be completed, 77 when ardour7-lua is
not installed.
"""

import argparse
import dataclasses
import glob
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import smf  # noqa: E402
import wavfile  # noqa: E402

RATE = 48000
BLOCK = 512
BPM = 120
TICKS_PER_QUARTER = 1920  # Ardour's own MIDI resolution: no rounding on import
LV2_URI = "https://quorvex.audio/plugins/tonalith"
VST3_NAME = "Quorvex Tonalith"
# Both paths run the same plug-in code on the same blocks and Ardour's gain
# stages are at unity, so a correct host gives the same bits, with one
# exception: a parameter that reaches its value through the plug-in's
# one-pole smoothing (the cutoff) after blocks already ran keeps a residue of
# about 1e-11 of the step, which moves the output by up to about 1e-9.
# Timing, preset or parameter faults are orders of magnitude above this.
TOLERANCE = 1e-6
SKIP = 77
CAPTURE_MARGIN = 2.0  # seconds a looping run goes on for beyond the comparison
ATTEMPTS = 3  # Ardour 7.3's luasession aborts now and then while saving or closing
ARDOUR_TIMEOUT = 60  # a normal run takes 3 to 6 s

HERE = os.path.dirname(os.path.abspath(__file__))
LUA_DRIVER = os.path.join(HERE, "ardour_session.lua")
VST3_SCANNER = "/usr/lib/ardour7/ardour-vst3-scanner"
ARDOUR_LIBS = "/usr/lib/ardour7"
EXPORT_FORMAT_ID = "5e1d0f7e-2b8c-4a57-9d0a-51a0c0d3f001"
EXPORT_PRESET_ID = "5e1d0f7e-2b8c-4a57-9d0a-51a0c0d3f002"


@dataclasses.dataclass
class Case:
    name: str
    notes: list                   # (note, velocity, start, length), in quarter notes
    params: dict                  # raw values: set through Ardour, and --set in the renderer
    later_params: dict = dataclasses.field(default_factory=dict)  # set after a reload, then saved again
    preset: str = None            # "Folder/Name" of a factory preset, chosen from Ardour's list
    sequencer: bool = False       # the pattern plays before the first key
    controllers: list = dataclasses.field(default_factory=list)  # (time in quarter notes, raw bytes)
    tempos: list = dataclasses.field(default_factory=list)  # (quarter notes, BPM): tempo changes after BPM
    loop: tuple = None            # (start, end) in quarter notes: played from its start, looping
    seconds: float = 4.0


CASES = [
    # Keys only: legato, a rest, an accent-level velocity.
    Case("keys_only",
         [(36, 100, 0.0, 1.0), (43, 110, 1.5, 0.5), (48, 80, 2.0, 2.0), (41, 127, 4.25, 1.25)],
         {"seq_on": 0, "grit": 0}),
    # The default preset's pattern (sequencer on), transposed by held keys.
    Case("sequence_held_key",
         [(48, 100, 2.0, 2.0), (51, 100, 5.0, 2.0)],
         {"grit": 0}, sequencer=True),
    # Keys starting and ending between steps, so keys and steps interleave.
    Case("sequence_off_grid",
         [(45, 100, 1.15, 0.8), (50, 96, 2.6, 1.15), (43, 120, 4.35, 0.3), (47, 90, 5.05, 1.7)],
         {"grit": 0}, sequencer=True),
    # Parameters set through Ardour's control API.
    Case("host_parameters",
         [(36, 100, 0.0, 1.5), (38, 100, 2.0, 1.0), (31, 127, 3.5, 2.0)],
         {"seq_on": 0, "grit": 0, "model": 0, "vcf_freq": 3.5, "vcf_res": 8.25, "env_d": 3.0, "porta": 2.5}),
    # Set, save, reload in a new process, set more, save, reload, export.
    Case("save_reload",
         [(40, 100, 0.0, 1.0), (47, 100, 1.0, 1.0), (52, 127, 2.5, 2.0)],
         {"seq_on": 0, "grit": 0, "model": 1, "vcf_freq": 5.5, "env_d": 6.5},
         later_params={"vcf_res": 6.0, "porta": 3.0, "sub_type": 2, "mix_sub": 4.0}),
    # Pitch bends and cutoff moves (CC 74) in the region, between and during notes.
    Case("bends_and_cutoff",
         [(45, 100, 0.0, 3.0), (52, 110, 3.5, 2.0), (40, 127, 6.0, 1.5)],
         {"seq_on": 0, "grit": 0, "vcf_res": 6.0},
         controllers=[(0.5, [0xE0, 0x00, 0x60]), (1.0, [0xB0, 74, 20]), (1.5, [0xE0, 0x7F, 0x7F]),
                      (2.0, [0xB0, 74, 100]), (2.5, [0xE0, 0x00, 0x40]), (3.75, [0xB0, 74, 60]),
                      (4.25, [0xE0, 0x00, 0x20]), (5.0, [0xE0, 0x00, 0x40]), (6.5, [0xB0, 74, 0])],
         seconds=4.0),
    # The default preset's pattern through a tempo change, 120 to 90 BPM at
    # bar 3 (sample 192000, a period's start), with keys before and after it.
    Case("sequence_tempo_change",
         [(48, 100, 2.0, 2.0), (51, 100, 9.0, 2.0), (46, 110, 13.5, 1.5)],
         {"grit": 0}, sequencer=True, tempos=[(8.0, 90.0)], seconds=10.0),
    # The pattern alone, looping over bars 3 and 4 after that tempo change
    # (192000 to 448000, periods' starts): a start and a jump back at 90 BPM.
    Case("sequence_loop_tempo_change", [], {"grit": 0}, sequencer=True, tempos=[(8.0, 90.0)],
         loop=(8.0, 16.0), seconds=8.0),
    # A factory preset picked by name from Ardour's list, with a user preset
    # present that sorts before every factory folder.
    Case("factory_preset",
         [(36, 100, 0.0, 1.0), (39, 110, 1.5, 1.0), (43, 90, 3.0, 2.5)],
         {"grit": 0},
         preset="Monosynth/303 - Classy"),
]
USER_PRESET = ("AAA", "Aaa First", "Monosynth/202 - Bazz")  # folder, name, copy of


class RunError(Exception):
    """The run could not be completed (as opposed to a wrong result)."""


# ---------------------------------------------------------------- files

def read_wav(path):
    """(sample rate, one tuple of floats per channel) of a 32-bit float WAV."""
    try:
        return wavfile.read_wav(path)
    except ValueError as e:
        raise RunError(str(e)) from e


def write_export_preset(config_dir):
    """An Ardour export preset for a plain 32-bit float WAV at the session rate, undithered."""
    folder = os.path.join(config_dir, "export")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "float-wav.format"), "w") as f:
        f.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="Float WAV" id="{EXPORT_FORMAT_ID}" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence><Start><Trim enabled="false"/></Start><End><Trim enabled="false"/></End></Silence>
  </Processing>
</ExportFormatSpecification>
""")
    with open(os.path.join(folder, "float-wav.preset"), "w") as f:
        f.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="{EXPORT_PRESET_ID}" name="Float WAV">
  <ExportFormat id="{EXPORT_FORMAT_ID}"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="timespan" enabled="1"/>
  </ExportFilename>
</ExportPreset>
""")


def install_user_preset(home, presets):
    """A user preset in a folder that sorts before the factory folders."""
    folder, name, source = USER_PRESET
    target = os.path.join(home, "Documents", "Quorvex Presets", folder)
    os.makedirs(target, exist_ok=True)
    shutil.copyfile(os.path.join(presets, source + ".quorvexpreset"),
                    os.path.join(target, name + ".quorvexpreset"))


# ---------------------------------------------------------------- session file

def check_tempo_map(session_file, changes):
    """The new session must be 48 kHz in 4/4, 120 BPM from the start and
    then the case's tempo changes, each constant up to the next."""
    root = ET.parse(session_file).getroot()
    tempos = root.findall("TempoMap/Tempos/Tempo")
    meters = root.findall("TempoMap/Meters/Meter")

    def quarters(point):  # "beats:ticks"
        beats, ticks = point.get("quarters").split(":")
        return int(beats) + int(ticks) / TICKS_PER_QUARTER
    found = [(quarters(t), float(t.get("npm")), float(t.get("enpm")), t.get("note-type")) for t in tempos]
    expected = [(float(q), float(bpm), float(bpm), "4") for q, bpm in [(0, BPM)] + changes]
    ok = (root.get("sample-rate") == str(RATE) and found == expected and len(meters) == 1
          and meters[0].get("divisions-per-bar") == "4" and meters[0].get("note-value") == "4")
    if not ok:
        raise RunError(f"{session_file}: not a {RATE} Hz session in 4/4 with the tempos {expected}: {found}")


def quarters_in(seconds, changes):
    """Quarter notes played in the first `seconds` of the session."""
    points = [(0.0, BPM)] + sorted(changes)
    quarters, left = 0.0, seconds
    for (at, bpm), (until, _) in zip(points, points[1:] + [(float("inf"), None)]):
        span = min(left, (until - at) * 60 / bpm)
        quarters, left = quarters + span * bpm / 60, left - span
    return quarters


def controller_symbols(controllers):
    """Ardour's names of the controllers and bends in a case's messages."""
    symbols = set()
    for _, message in controllers:
        if message[0] & 0xF0 == 0xB0:
            symbols.add(f"midicc-{message[0] & 0x0F}-{message[1]}")
        elif message[0] & 0xF0 == 0xE0:
            symbols.add(f"midi-pitch-bender-{message[0] & 0x0F}")
    return sorted(symbols)


def add_midi_region(session_dir, midi_file, quarters, controllers):
    """Adds a MIDI source reading midi_file and a region on the track's
    playlist from 0, as Ardour would after an import. Its controllers and
    bends play as the file has them: Ardour would otherwise draw straight
    lines between their values (its default for bends and most
    controllers) and send the points on those lines."""
    name = os.path.basename(session_dir)
    session_file = os.path.join(session_dir, name + ".ardour")
    tree = ET.parse(session_file)
    root = tree.getroot()
    playlists = root.findall("Playlists/Playlist")
    if len(playlists) != 1 or playlists[0].get("type") != "midi":
        raise RunError(f"{session_file}: expected the MIDI track's playlist alone")

    # Ardour looks for MIDI sources in the session's own midifiles folder.
    midifiles = os.path.join(session_dir, "interchange", name, "midifiles")
    os.makedirs(midifiles, exist_ok=True)
    source_name = os.path.basename(midi_file)
    shutil.copyfile(midi_file, os.path.join(midifiles, source_name))

    # New objects take ids above the session's counter, which is then raised.
    first_id = int(root.get("id-counter")) + 1
    source_id, whole_id, region_id = (str(first_id + i) for i in range(3))
    root.set("id-counter", str(first_id + 3))

    source = ET.SubElement(root.find("Sources"), "Source",
                           {"name": source_name, "type": "midi", "flags": "", "id": source_id, "origin": ""})
    for symbol in controller_symbols(controllers):
        ET.SubElement(source, "InterpolationStyle", {"parameter": symbol, "style": "Discrete"})
    region = {"type": "midi", "position": "b0", "start": "b0",
              "length": f"b{round(quarters * TICKS_PER_QUARTER)}@b0",
              "source-0": source_id, "master-source-0": source_id}
    ET.SubElement(root.find("Regions"), "Region", dict(region, name="notes", id=whole_id, **{"whole-file": "1"}))
    ET.SubElement(playlists[0], "Region", dict(region, name="notes.1", id=region_id))
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)


def add_loop_range(session_dir, start, end):
    """The session's loop range, in quarter notes (Ardour 7.3's Lua cannot
    make one)."""
    name = os.path.basename(session_dir)
    session_file = os.path.join(session_dir, name + ".ardour")
    tree = ET.parse(session_file)
    root = tree.getroot()
    loop_id = int(root.get("id-counter")) + 1
    root.set("id-counter", str(loop_id))
    ET.SubElement(root.find("Locations"), "Location", {
        "id": str(loop_id), "name": "Loop", "start": f"b{round(start * TICKS_PER_QUARTER)}",
        "end": f"b{round(end * TICKS_PER_QUARTER)}", "flags": "IsAutoLoop,IsHidden", "locked": "0",
        "timestamp": "0", "cue": "0"})
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)


def read_capture(session_dir, frames):
    """The recording of a looping run, both channels, cut to frames."""
    found = {}
    for side in "LR":
        files = glob.glob(os.path.join(session_dir, "interchange", "*", "audiofiles", f"*%{side}.wav"))
        if len(files) != 1:
            raise RunError(f"expected one recording of the {side} channel, found {files}")
        rate, chans = read_wav(files[0])
        found[side] = (rate, chans[0])
    rate = found["L"][0]
    left, right = found["L"][1], found["R"][1]
    if rate != RATE or min(len(left), len(right)) < frames:
        raise RunError(f"the recording is {min(len(left), len(right))} frames at {rate} Hz, "
                       f"expected {frames} at {RATE} Hz")
    return rate, [left[:frames], right[:frames]]


# ---------------------------------------------------------------- processes

class Work:
    """A run's private folder, home, temporary folder and environment."""

    def __init__(self, keep):
        self.root = tempfile.mkdtemp(prefix="quorvex-daw-")
        self.keep = keep
        self.home = os.path.join(self.root, "home")
        tmp = os.path.join(self.root, "tmp")
        os.makedirs(self.home)
        os.makedirs(tmp)
        self.env = dict(os.environ, HOME=self.home, TMPDIR=tmp,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"))
        self.env.pop("LV2_PATH", None)
        # No X server: with DISPLAY unset the framework opens ":0.0", and a
        # virtual X server that goes away there (a UI test's) ends the process.
        self.env["DISPLAY"] = ":65535"
        self.env.pop("WAYLAND_DISPLAY", None)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def close(self, failed):
        # keep: True keeps every folder, None a failed run's, False none.
        if self.keep or (failed and self.keep is None):
            print(f"    kept {self.root}", flush=True)
        else:
            shutil.rmtree(self.root, ignore_errors=True)


def note(text):
    print(f"    note: {text}", flush=True)


def tail(text, lines=15):
    return "\n".join(text.splitlines()[-lines:])


def last_line(text):
    lines = [line for line in text.splitlines() if line.strip()]
    return lines[-1][:160] if lines else "(no output)"


def crashed(returncode):
    return returncode is None or returncode < 0 or returncode >= 128


def run_logged(cmd, env, cwd, log_path, timeout):
    """Exit status (None after a timeout) and output of cmd; a hung process
    group is killed."""
    with open(log_path, "w") as log:
        proc = subprocess.Popen(cmd, env=env, cwd=cwd, stdout=log, stderr=subprocess.STDOUT,
                                start_new_session=True)
        try:
            returncode = proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            returncode = None
    with open(log_path, errors="replace") as log:
        return returncode, log.read()


def run_ardour(work, label, args, session_dir):
    """Runs the Lua driver and returns its QDAW lines, split into words.

    A run that crashes or hangs before it is done is retried from the
    session folder as it was; a script error (status 1) is not retried."""
    backup = None
    if os.path.isdir(session_dir):
        backup = work.path(f"session.before-{label}")
        shutil.copytree(session_dir, backup, symlinks=True)
    for attempt in range(1, ATTEMPTS + 1):
        log_path = work.path(f"{label}.{attempt}.log")
        returncode, output = run_logged(["ardour7-lua", LUA_DRIVER] + args, work.env, work.root,
                                        log_path, ARDOUR_TIMEOUT)
        lines = [line[5:].split(" ", 3) for line in output.splitlines() if line.startswith("QDAW ")]
        if ["done"] in lines:
            if returncode != 0:
                what = "hung" if returncode is None else f"crashed (status {returncode})"
                note(f"{label}: Ardour {what} while closing, after finishing; result used")
            return lines
        if not crashed(returncode):
            raise RunError(f"{label}: the Lua driver failed (status {returncode}), see {log_path}:\n"
                           + tail(output))
        what = "timed out" if returncode is None else f"crashed (status {returncode})"
        note(f"{label}: attempt {attempt} {what} after: {last_line(output)}")
        shutil.rmtree(session_dir, ignore_errors=True)
        if backup:
            shutil.copytree(backup, session_dir, symlinks=True)
    raise RunError(f"{label}: Ardour crashed or hung {ATTEMPTS} times, see {work.root}")


def list_params(renderer):
    """id -> (index, name, low, high) from the renderer's parameter list."""
    out = subprocess.run([renderer, "--list-params"], check=True, capture_output=True, text=True,
                         timeout=60).stdout
    table = {}
    for line in out.splitlines():
        index, pid, name, _, low, high, _ = line.split("\t")
        table[pid] = (int(index), name, float(low), float(high))
    return table


# ---------------------------------------------------------------- formats

def stage_lv2(work, args):
    """A copy of the bundle, found through LV2_PATH alone."""
    bundles = [b for b in sorted(os.listdir(args.lv2_folder)) if b.endswith(".lv2")]
    if len(bundles) != 1:
        raise RunError(f"expected one .lv2 bundle in {args.lv2_folder}, found {bundles}")
    shutil.copytree(os.path.join(args.lv2_folder, bundles[0]), work.path("lv2", bundles[0]), symlinks=True)
    work.env["LV2_PATH"] = work.path("lv2")
    return f"lv2:{LV2_URI}"


def stage_vst3(work, args):
    """A copy of the bundle in the private ~/.vst3, scanned into Ardour's cache.

    Without a GUI Ardour reads VST3 plug-ins from its cache only, and takes
    the cache as stale unless the module is older than it in whole seconds:
    the copy is backdated before the scan."""
    bundle = os.path.join(work.home, ".vst3", os.path.basename(os.path.normpath(args.vst3_bundle)))
    shutil.copytree(args.vst3_bundle, bundle, symlinks=True)
    past = time.time() - 120
    for parent, dirs, files in os.walk(bundle):
        for entry in [parent] + [os.path.join(parent, n) for n in dirs + files]:
            os.utime(entry, (past, past), follow_symlinks=False)
    env = dict(work.env, LD_LIBRARY_PATH=ARDOUR_LIBS)
    cache = os.path.join(work.home, ".cache", "ardour7", "vst")
    for attempt in range(1, ATTEMPTS + 1):
        returncode, output = run_logged([args.vst3_scanner, bundle], env, work.root,
                                        work.path(f"vst3-scan.{attempt}.log"), ARDOUR_TIMEOUT)
        if returncode == 0 and os.path.isdir(cache) and any(n.endswith(".v3i") for n in os.listdir(cache)):
            return f"vst3:{VST3_NAME}"
        if not crashed(returncode):
            break
    raise RunError(f"the VST3 scan failed (status {returncode}):\n{tail(output)}")


FORMATS = {"lv2": stage_lv2, "vst3": stage_vst3}


def control_setting(fmt, pid, value, params):
    """param=CONTROL=VALUE for the Lua driver. LV2 parameters are properties
    named by URI taking raw values; VST3 parameters are named by title and
    take normalised values (every range is linear)."""
    _, name, low, high = params[pid]
    if fmt == "lv2":
        return f"param=property-{LV2_URI}:{pid}={value!r}"
    return f"param={name}={(value - low) / (high - low)!r}"


# ---------------------------------------------------------------- comparison

@dataclasses.dataclass
class Comparison:
    passed: bool
    summary: str


def compare(ardour, reference_wav, seconds):
    """ardour: (sample rate, channels) as Ardour played them."""
    a_rate, a = ardour
    r_rate, r = read_wav(reference_wav)
    frames = round(seconds * RATE)
    if (a_rate, len(a)) != (r_rate, len(r)) or len(a[0]) != frames or len(r[0]) != frames:
        return Comparison(False, f"shapes differ: Ardour {a_rate} Hz x{len(a)} {len(a[0])} frames, "
                                 f"renderer {r_rate} Hz x{len(r)} {len(r[0])} frames")
    first, worst, worst_at, count = None, 0.0, None, 0
    for ch, (x, y) in enumerate(zip(a, r)):
        for i, (u, v) in enumerate(zip(x, y)):
            d = abs(u - v)
            if d > worst:
                worst, worst_at = d, (i, ch)
            if d > TOLERANCE:
                count += 1
                if first is None or i < first[0]:
                    first = (i, ch)
    if worst == 0.0:
        return Comparison(True, f"identical ({frames} frames x {len(a)} channels)")
    if first is None:
        return Comparison(True, f"max |diff| {worst:.3g} at frame {worst_at[0]} ch{worst_at[1]}, "
                                f"within {TOLERANCE:g}")
    i, ch = first
    text = (f"differ in {count} samples: max |diff| {worst:.3g} at frame {worst_at[0]} ch{worst_at[1]}, "
            f"first at frame {i} ({i / RATE:.4f} s, block {i // BLOCK} + {i % BLOCK}) ch{ch}; "
            f"{describe_levels(a, r)}")
    shift = best_shift(a[ch], r[ch], i)
    return Comparison(False, text + (f"; {shift}" if shift else ""))


def describe_levels(a, r):
    def last_sound(chans):
        last = max(max((i for i, v in enumerate(c) if abs(v) > 1e-4), default=-1) for c in chans)
        return "silent" if last < 0 else f"sound until {last / RATE:.3f} s"
    return f"Ardour {last_sound(a)}, renderer {last_sound(r)}"


def best_shift(x, y, first, window=4096, reach=256, settle=64):
    """Shortly after the first difference, the time offset under which
    Ardour's output matches the renderer's best (a late or early host clock)."""
    start = first + settle  # where a shift begins, the samples hold neither signal
    end = min(len(x), start + window)
    if end - start < settle:
        return None

    def error(k):
        return max(abs(x[i] - y[i - k]) for i in range(max(start, k), min(end, len(y) + k)))
    errors = {k: error(k) for k in range(-reach, reach + 1)}
    best = min(errors, key=errors.get)
    if best == 0 or errors[best] >= errors[0] / 4:
        return None
    return (f"near there Ardour's output is the renderer's {abs(best)} samples {'late' if best > 0 else 'early'} "
            f"(max |diff| {errors[best]:.3g} shifted, {errors[0]:.3g} not)")


def check_reference(path, case, without_controllers=None):
    """The renderer's output must play what the case is about: sound, for a
    sequence sound before the first key, and where the case has controllers
    and bends, a sound they changed (compared with the notes alone)."""
    _, chans = read_wav(path)
    if without_controllers is not None:
        _, plain = read_wav(without_controllers)
        if max(abs(u - v) for u, v in zip(chans[0], plain[0])) < 0.01:
            raise RunError(f"the controllers and bends of {case.name} do not change the renderer's output")
    if max(abs(v) for v in chans[0]) < 1e-3:
        raise RunError(f"the renderer's output for {case.name} is silent")
    if case.sequencer and case.notes:
        first_key = round(min(n[2] for n in case.notes) * 60 / BPM * RATE)
        if max(abs(v) for v in chans[0][:first_key]) < 1e-3:
            raise RunError(f"no pattern plays before the first key in the renderer's output for {case.name}")


def check_region(lines, case, quarters):
    """Ardour must have read the region and every note of the MIDI file (a
    case without notes has no region)."""
    regions = [line[1:] for line in lines if line[0] == "region"]
    expected = [["b0", f"b{round(quarters * TICKS_PER_QUARTER)}@b0", str(len(case.notes))]] if case.notes else []
    if regions != expected:
        raise RunError(f"Ardour's MIDI region is {regions}, expected {expected}")


# ---------------------------------------------------------------- one case

def run_case(case, fmt, args, params):
    work = Work(args.keep)
    failed = True
    try:
        result = play_in_ardour_and_render(work, case, fmt, args, params)
        failed = not result.passed
        return result
    finally:
        work.close(failed)


def play_in_ardour_and_render(work, case, fmt, args, params):
    write_export_preset(os.path.join(work.home, ".config", "ardour7"))
    if case.preset:
        install_user_preset(work.home, args.presets)
    plugin = FORMATS[fmt](work, args)
    midi = work.path(case.name + ".mid")
    smf.write_smf(midi, smf.note_events(case.notes, TICKS_PER_QUARTER)
                  + smf.controller_events(case.controllers, TICKS_PER_QUARTER), TICKS_PER_QUARTER)
    session = work.path("session")
    quarters = quarters_in(case.seconds, case.tempos)

    create = [f"create={session}", f"plugin={plugin}", "save"]
    create += [f"tempo={q!r}:{bpm!r}" for q, bpm in case.tempos]
    create += [control_setting(fmt, pid, v, params) for pid, v in case.params.items()]
    if case.preset:
        create.append(f"preset={os.path.basename(case.preset)}")
    show_controls(args, run_ardour(work, "create", create, session))
    check_tempo_map(os.path.join(session, "session.ardour"), case.tempos)
    if case.notes:
        add_midi_region(session, midi, quarters, case.controllers)
    if case.loop:
        add_loop_range(session, *case.loop)

    if case.later_params:
        edit = [f"load={session}", "save"]
        edit += [control_setting(fmt, pid, v, params) for pid, v in case.later_params.items()]
        show_controls(args, run_ardour(work, "edit", edit, session))

    frames = round(case.seconds * RATE)
    if case.loop:
        lines = run_ardour(work, "loop", [f"load={session}", f"loop-record={case.seconds + CAPTURE_MARGIN!r}"],
                           session)
    else:
        lines = run_ardour(work, "export", [f"load={session}", f"export={work.path('export')}", f"samples={frames}",
                                            f"export-preset={EXPORT_PRESET_ID}"], session)
    check_region(lines, case, quarters)
    show_controls(args, lines)
    played = read_capture(session, frames) if case.loop else read_wav(work.path("export", "out.wav"))

    reference = work.path("reference.wav")
    render(args, work, case, midi, reference)
    plain = None
    if case.controllers:
        notes_only = work.path(case.name + "-notes.mid")
        smf.write_smf(notes_only, smf.note_events(case.notes, TICKS_PER_QUARTER), TICKS_PER_QUARTER)
        plain = work.path("reference-notes.wav")
        render(args, work, case, notes_only, plain)
    check_reference(reference, case, plain)
    return compare(played, reference, case.seconds)


def show_controls(args, lines):
    """With --verbose: the plug-in's controls and preset as Ardour shows them."""
    if args.verbose:
        for line in lines:
            if line[0] in ("control", "preset"):
                print("      ardour " + " ".join(line), flush=True)


def render(args, work, case, midi, out):
    cmd = [args.renderer, "-o", out, "--bpm", str(BPM), "--block", str(BLOCK),
           "--sample-rate", str(RATE), "--seconds", repr(case.seconds)]
    if case.notes:
        cmd += ["--midi", midi]
    if case.loop:
        cmd += ["--start-ppq", repr(case.loop[0]), "--loop", f"{case.loop[0]!r}:{case.loop[1]!r}"]
    if case.preset:
        cmd += ["--preset", os.path.join(args.presets, case.preset + ".quorvexpreset")]
    for q, bpm in case.tempos:
        cmd += ["--tempo-change", f"{q!r}:{bpm!r}"]
    for pid, value in list(case.params.items()) + list(case.later_params.items()):
        cmd += ["--set", f"{pid}={value!r}"]
    # A home of its own: the renderer unpacks the factory presets on first use.
    env = dict(work.env, HOME=work.path("render-home"))
    os.makedirs(env["HOME"], exist_ok=True)
    proc = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=300)
    if proc.returncode != 0:
        raise RunError(f"quorvex-render failed (status {proc.returncode}): {proc.stderr.strip()}")


# ---------------------------------------------------------------- main

def parse_args():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--format", action="append", choices=sorted(FORMATS),
                        help="plug-in format to test (repeatable; default: both)")
    parser.add_argument("--case", action="append", choices=[c.name for c in CASES],
                        help="case to run (repeatable; default: all)")
    parser.add_argument("--lv2-folder", required=True, help="folder holding the .lv2 bundle")
    parser.add_argument("--vst3-bundle", required=True, help="the .vst3 bundle")
    parser.add_argument("--renderer", required=True, help="quorvex-render")
    parser.add_argument("--presets", required=True, help="the factory preset folder (resources/presets)")
    parser.add_argument("--vst3-scanner", default=VST3_SCANNER)
    parser.add_argument("--keep", action="store_true", default=None,
                        help="keep every run's folder (a failed run's folder is kept anyway)")
    parser.add_argument("--clean", dest="keep", action="store_false", help="remove failed runs' folders too")
    parser.add_argument("--verbose", action="store_true", help="print the controls as Ardour shows them")
    args = parser.parse_args()
    args.presets = os.path.abspath(args.presets)
    return args


def main():
    args = parse_args()
    if shutil.which("ardour7-lua") is None:
        print("SKIP: ardour7-lua is not installed (Debian package 'ardour')")
        return SKIP
    for path in (args.lv2_folder, args.vst3_bundle, args.presets):
        if not os.path.isdir(path):
            print(f"error: no such folder: {path}", file=sys.stderr)
            return 2
    params = list_params(args.renderer)

    verdicts = []
    for fmt in args.format or sorted(FORMATS):
        for case in CASES:
            if args.case and case.name not in args.case:
                continue
            print(f"--- {fmt} {case.name}", flush=True)
            started = time.monotonic()
            try:
                result = run_case(case, fmt, args, params)
                verdict, text = ("PASS" if result.passed else "FAIL"), result.summary
            except RunError as e:
                verdict, text = "ERROR", str(e)
            print(f"{verdict} {fmt} {case.name} ({time.monotonic() - started:.0f} s): {text}", flush=True)
            verdicts.append(verdict)
    if "ERROR" in verdicts:
        return 2
    return 0 if all(v == "PASS" for v in verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())
