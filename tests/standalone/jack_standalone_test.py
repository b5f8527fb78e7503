#!/usr/bin/python3
"""The Standalone application on real Linux audio systems.

1. JACK: a JACK server with its dummy driver, the application under Xvfb set
   to JACK by its settings file, and a JACK client of this test's own that
   connects to the application's ports, plays notes into its MIDI input and
   records its outputs: the held A2 of the default "TB-303" preset must sound
   at about 110.1 Hz; a MIDI program change to "202 - Classic Juno Chords"
   (poly) must let a chord sound where the mono default plays only its last
   note; after an interrupt the application must have saved JACK as its audio
   system and the new preset as its state.
2. No JACK server, with the settings of the first run (JACK chosen): the
   application must still start and run its audio through ALSA (the null
   device, via the test home's .asoundrc).

Every wait is bounded; everything started is stopped, also on failure. A
busy machine makes the server late (an xrun) and the recording skip or repeat
blocks: every measurement is taken on an unbroken stretch of the recording,
found by waiting for one and replaying the notes a bounded number of times.
usage: jack_standalone_test.py STANDALONE_BINARY
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

import jack
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "ui-tour"))
import jucecodec  # noqa: E402  (reads the state the application saves)

RATE = 48000
APP_CLIENT = "Quorvex Tonalith"
SETTINGS = "Quorvex Tonalith.settings"
JUNO_PROGRAM = 8  # "202 - Classic Juno Chords" in the factory list

# The server's period: at 256 frames (5.3 ms) a server and clients without
# real-time priority miss cycles every few tens of milliseconds when both
# cores are busy; 21 ms leaves them the slack a loaded machine needs.
PERIOD = 1024
SETTLE = 0.5   # s of audio after a note-on that no measurement uses (onset, glide)
STRETCH = 0.5  # s of unbroken audio every measurement is taken on
WINDOW = 2.0   # s of audio after SETTLE in which the stretch must lie
RELEASE = 1.0  # s of audio after a note-off before the next notes (the sound dies away)
DELIVERY = 0.1  # s of audio after MIDI goes out in which a broken cycle may have lost it
ATTEMPTS = 3   # times the notes are played for one measurement, or MIDI is sent


class Failure(Exception):
    pass


def wait_for(what, predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.1)
    raise Failure(f"timed out after {timeout} s waiting for {what}")


class Processes:
    """Everything the test starts, stopped in reverse order at the end."""

    def __init__(self, work):
        self.work = work
        self.started = []

    def start(self, name, args, env):
        log = open(os.path.join(self.work, name + ".log"), "wb")
        proc = subprocess.Popen(args, env=env, stdout=log, stderr=subprocess.STDOUT)
        self.started.append((name, proc))
        return proc

    def stop(self, proc, sig=signal.SIGTERM, timeout=30):
        if proc.poll() is None:
            proc.send_signal(sig)
            try:
                proc.wait(timeout)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(5)
        return proc.returncode

    def stop_all(self):
        # An interrupt is the application's orderly quit, which closes its
        # JACK clients. A JACK server stopped right after a client was killed
        # writes to the dead client's socket and dies of it, leaving its name
        # registered (there is room for eight): it gets a moment to notice.
        for _, proc in reversed(self.started):
            if self.stop(proc, signal.SIGINT, timeout=5) == -signal.SIGKILL:
                time.sleep(1.0)

    def log(self, name):
        with open(os.path.join(self.work, name + ".log"), "rb") as f:
            return f.read().decode(errors="replace")


def start_xvfb(procs, env):
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.started.append(("xvfb", proc))
    os.close(write_fd)
    number = b""
    deadline = time.monotonic() + 20
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_fd, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_fd)
    if not number.strip():
        raise Failure("Xvfb did not start")
    env["DISPLAY"] = ":" + number.decode().strip()


def write_settings(home, device_setup):
    config = os.path.join(home, ".config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, SETTINGS), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="audioSetup">\n'
                f"    {device_setup}\n  </VALUE>\n</PROPERTIES>\n")


def saved_settings(home):
    path = os.path.join(home, ".config", SETTINGS)
    if not os.path.exists(path):
        raise Failure("the application saved no settings file")
    root = ET.parse(path).getroot()
    values = {v.get("name"): v for v in root.findall("VALUE")}
    return values


def saved_parameters(filter_state):
    """Parameter id -> value of the plug-in state the application saved."""
    try:
        blob = jucecodec.decode_memory_block(filter_state)
    except ValueError as error:
        raise Failure(f"the saved state is unreadable: {error}")
    length = int.from_bytes(blob[4:8], "little")
    root = ET.fromstring(blob[8:8 + length].decode("utf-8"))
    return {p.get("id"): float(p.get("value", "nan")) for p in root.iter("PARAM")}


def fundamental(signal_, low=50.0, high=500.0):
    """The fundamental frequency of a periodic signal, by autocorrelation with
    parabolic interpolation of the peak."""
    x = signal_ - np.mean(signal_)
    n = len(x)
    spectrum = np.fft.rfft(x, 2 * n)
    ac = np.fft.irfft(spectrum * np.conj(spectrum))[:n]
    lo, hi = int(RATE / high), int(RATE / low)
    lag = lo + int(np.argmax(ac[lo:hi]))
    a, b, c = ac[lag - 1], ac[lag], ac[lag + 1]
    shift = 0.5 * (a - c) / (a - 2 * b + c)
    return RATE / (lag + shift)


def steady_fundamental(stretch, window=4096):
    """The median fundamental over overlapping windows of the stretch."""
    estimates = [fundamental(stretch[start:start + window]) for start in range(0, len(stretch) - window + 1, window // 2)]
    return float(np.median(estimates))


def level_at(signal_, hz):
    """The spectrum's peak (dB) within 3 Hz of hz."""
    window = np.hanning(len(signal_))
    spectrum = np.abs(np.fft.rfft(signal_ * window))
    freqs = np.fft.rfftfreq(len(signal_), 1.0 / RATE)
    band = (freqs > hz - 3) & (freqs < hz + 3)
    return 20 * np.log10(np.max(spectrum[band]) + 1e-12)


def unbroken_runs(blocks):
    """The blocks as runs (frame of the first block, samples) in which each
    block follows the one before without a skipped or repeated cycle and no
    xrun was reported between them. The report reaches this client a little
    late (within a cycle, as measured), so the block before it goes too."""
    runs, expected, xruns = [], None, None
    for frame, seen_xruns, block in blocks:
        if frame != expected or seen_xruns != xruns:
            if runs and seen_xruns != xruns:
                runs[-1][1].pop()
            runs.append((frame, []))
        runs[-1][1].append(block)
        expected, xruns = frame + len(block), seen_xruns
    return [(start, np.concatenate(run)) for start, run in runs if run]


def runs_within(blocks, first, last):
    """The unbroken runs of the blocks cut to the frames first to last."""
    cut = []
    for start, run in unbroken_runs(blocks):
        begin, end = max(start, first), min(start + len(run), last)
        if begin < end:
            cut.append((begin, run[begin - start:end - start]))
    return cut


class Player:
    """This test's own JACK client: a MIDI output into the application and
    two audio inputs from it. It records the first input as blocks stamped
    with their cycle's frame time and the number of xruns reported so far."""

    def __init__(self, server):
        self.client = jack.Client("quorvex-test", servername=server, no_start_server=True)
        self.midi = self.client.midi_outports.register("midi_out")
        self.inputs = [self.client.inports.register(f"in_{i}") for i in (1, 2)]
        self.outgoing = None
        self.sent_at = None
        self.blocks = []
        self.xruns = 0
        self.client.set_process_callback(self._process)
        self.client.set_xrun_callback(self._xrun)
        self.client.activate()

    # JACK's process thread. It reads each shared attribute once: the test's
    # thread may replace it at any moment.
    def _process(self, frames):
        frame = self.client.last_frame_time
        self.midi.clear_buffer()
        outgoing = self.outgoing
        if outgoing is not None:
            for message in outgoing:
                self.midi.write_midi_event(0, message)
            self.sent_at = frame
            self.outgoing = None
        self.blocks.append((frame, self.xruns, np.array(self.inputs[0].get_array())))

    def _xrun(self, delayed_usecs):
        self.xruns += 1

    def connect(self):
        self.client.connect(self.midi, f"{APP_CLIENT} MIDI:midi_in")
        for i, port in enumerate(self.inputs, start=1):
            self.client.connect(f"{APP_CLIENT}:out_{i}", port)

    def send(self, *messages):
        """Sends the messages in one cycle and gives that cycle's frame time."""
        self.outgoing = [bytes(m) for m in messages]
        wait_for("the MIDI to go out", lambda: self.outgoing is None, 10)
        return self.sent_at

    def wait_audio(self, frame):
        """Waits until the server has run up to the frame."""
        timeout = 10 + (frame - self.client.frame_time) / RATE
        wait_for("the server's cycles", lambda: self.client.frame_time >= frame, timeout)

    def deliver(self, *messages):
        """Sends messages that may arrive twice (note-offs, a program change)
        until the cycles that carry them are unbroken, ATTEMPTS times at most."""
        for _ in range(ATTEMPTS):
            sent = self.send(*messages)
            if self._unbroken(sent, sent + int(DELIVERY * RATE), int(DELIVERY * RATE)) is not None:
                return sent
        midi = " ".join(bytes(m).hex() for m in messages)
        raise Failure(f"the MIDI {midi} went out in broken cycles {ATTEMPTS} times ({self.xruns} xruns so far)")

    def play(self, notes, what):
        """Plays the notes together and gives the first unbroken STRETCH of
        the first output within WINDOW after SETTLE. A recording counts only
        if the cycles that carried the notes out were unbroken too (a note in
        a broken cycle may be lost); otherwise the notes are played again,
        ATTEMPTS times in all."""
        longest, xruns, lost = 0.0, 0, 0

        def missing(recordings):
            return (f"no unbroken {STRETCH} s stretch in {recordings} recordings of {what}: longest {longest:.2f} s, "
                    f"{xruns} xruns, the notes went out in broken cycles {lost} times")

        for attempt in range(ATTEMPTS):
            if attempt:
                print("AGAIN", missing(attempt))
            self.blocks, xruns_before = [], self.xruns
            on = self.send(*([0x90, note, 100] for note in notes))
            first, last = on + int(SETTLE * RATE), on + int((SETTLE + WINDOW) * RATE)
            delivered = self._unbroken(on, on + int(DELIVERY * RATE), int(DELIVERY * RATE)) is not None
            stretch = self._unbroken(first, last, int(STRETCH * RATE)) if delivered else None
            off = self.deliver(*([0x80, note, 0] for note in notes))
            xruns += self.xruns - xruns_before
            self.wait_audio(off + int(RELEASE * RATE))
            if stretch is not None:
                return stretch
            lost += not delivered
            longest = max([longest] + [len(run) / RATE for _, run in runs_within(self.blocks, first, last)])
        raise Failure(missing(ATTEMPTS))

    def _unbroken(self, first, last, length):
        """Waits for the first `length` unbroken frames of the output between
        the frames `first` and `last`; None once the server has run past
        `last` without them."""
        deadline = time.monotonic() + 10 + (last - self.client.frame_time) / RATE
        while time.monotonic() < deadline:
            blocks = list(self.blocks)
            for _, run in runs_within(blocks, first, last):
                if len(run) >= length:
                    return run[:length]
            if blocks and blocks[-1][0] >= last:
                return None
            time.sleep(0.05)
        return None

    def close(self):
        self.client.deactivate()
        self.client.close()


def check(condition, message):
    if not condition:
        raise Failure(message)
    print("PASS", message)


def jack_ports(env):
    """The server's ports, or None while it does not answer. A client that
    connects while the server is still starting can hang, so each try is
    bounded on its own."""
    try:
        listing = subprocess.run(["jack_lsp"], env=env, capture_output=True, text=True, timeout=3)
    except subprocess.TimeoutExpired:
        return None
    return listing.stdout.splitlines() if listing.returncode == 0 else None


def jack_run(app, work, procs):
    home = os.path.join(work, "jack-home")
    os.makedirs(home)
    write_settings(home, '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" '
                         'audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>')
    server = f"quorvex-test-{os.getpid()}"
    env = dict(os.environ, HOME=home, TMPDIR=work, JACK_DEFAULT_SERVER=server, JACK_NO_AUDIO_RESERVATION="1")
    start_xvfb(procs, env)

    jackd = procs.start("jackd", ["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)], env)

    def server_up():
        if jackd.poll() is not None:
            raise Failure(f"the JACK server exited with {jackd.returncode}")
        return jack_ports(env) is not None

    wait_for("the JACK server", server_up, 20)

    proc = procs.start("app", [app], env)
    expected = [f"{APP_CLIENT}:out_1", f"{APP_CLIENT}:out_2", f"{APP_CLIENT} MIDI:midi_in"]
    wait_for("the application's JACK ports", lambda: all(p in (jack_ports(env) or []) for p in expected), 30)
    check(True, "jack_lsp lists " + ", ".join(expected))

    player = Player(server)
    try:
        player.connect()

        # The default preset ("303 - Subtle Acc", "TB-303", mono). Without a
        # transport its sequencer is idle and keys play notes.
        held = player.play([45], "the held A2")
        pitch = steady_fundamental(held)
        check(abs(pitch - 110.14) < 0.4, f"held A2 on 'TB-303' sounds at {pitch:.2f} Hz (about 110.1)")
        rms = float(np.sqrt(np.mean(held ** 2)))
        check(rms > 0.02, f"and at a healthy level (RMS {rms:.3f})")

        def chord(what):
            sound = player.play([45, 52], what)
            return level_at(sound, 110.1) - level_at(sound, 164.7)

        mono = chord("the mono chord")
        check(mono < -20, f"mono: of A2 and E3 only E3 sounds (A2 {mono:.1f} dB below it)")

        player.deliver([0xC0, JUNO_PROGRAM])
        time.sleep(1.0)  # the program loads on the application's message thread
        poly = chord("the poly chord")
        check(poly > -12, f"after program change {JUNO_PROGRAM} (poly) both sound (A2 {poly:+.1f} dB against E3)")
    finally:
        player.close()

    check(procs.stop(proc, signal.SIGINT) == 0, "the application quits on an interrupt")
    values = saved_settings(home)
    setup = values.get("audioSetup")
    device = setup.find("DEVICESETUP") if setup is not None else None
    check(device is not None and device.get("deviceType") == "JACK", "it saved JACK as its audio system")
    state = values.get("filterState")
    params = saved_parameters(state.get("val") if state is not None else "")
    check(params.get("model") == 0.0 and params.get("poly") == 1.0,
          "and the state of the preset the program change loaded (MC-202, poly)")


def alsa_run(app, work, procs):
    """No JACK server (another server name than any running one)."""
    home = os.path.join(work, "alsa-home")
    shutil.copytree(os.path.join(work, "jack-home", ".config"), os.path.join(home, ".config"))
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write("pcm.!default { type null }\n")
    env = dict(os.environ, HOME=home, TMPDIR=work, JACK_DEFAULT_SERVER=f"quorvex-none-{os.getpid()}")
    start_xvfb(procs, env)
    proc = procs.start("app-alsa", [app], env)

    def audio_thread_running():
        try:
            tasks = os.listdir(f"/proc/{proc.pid}/task")
            return any(open(f"/proc/{proc.pid}/task/{t}/comm").read().strip() == "JUCE ALSA" for t in tasks)
        except OSError:
            return False

    wait_for("the application's ALSA audio thread", audio_thread_running, 30)
    time.sleep(1.0)
    check(proc.poll() is None, "without a JACK server the application starts and runs its audio through ALSA")
    check(procs.stop(proc, signal.SIGINT) == 0, "and quits on an interrupt")


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    app = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="quorvex-jack-")
    procs = Processes(work)
    try:
        jack_run(app, work, procs)
        alsa_run(app, work, procs)
        return 0
    except Failure as failure:
        print("FAIL", failure)
        for name, _ in procs.started:
            if name != "xvfb":
                print(f"--- {name} log ---\n{procs.log(name)[-3000:]}")
        return 1
    finally:
        procs.stop_all()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
