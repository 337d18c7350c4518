"""What the gateway's end-to-end tests share: the gateway started as its own
process on a free port, the simulated recorders' files, FFmpeg as the client
and the checks of what it received against the source."""

import json
import os
import re
import signal
import subprocess
import sys
import time

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
                   "runtime error:")


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def wait_for(what, predicate, timeout, step=0.1):
    """Polls predicate until it is true; fails with `what` after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            fail("%s: not within %d s" % (what, timeout))
        time.sleep(step)


class Gateway:
    """ovrtsp on a free port, its output in work/NAME.log."""

    def __init__(self, binary, work, name, args, env=None):
        self.log_path = os.path.join(work, name + ".log")
        self.err_path = os.path.join(work, name + ".err")
        full_env = dict(os.environ)
        full_env.update(env or {})
        self.proc = subprocess.Popen([binary, "--port", "0", "--bind", "127.0.0.1"] + args,
                                     stdout=open(self.log_path, "w"), stderr=open(self.err_path, "w"),
                                     env=full_env)
        match = wait_for("ovrtsp listening", self._listening, 120)
        self.port = int(match.group(1))
        self.base = "rtsp://127.0.0.1:%d/" % self.port

    def _listening(self):
        if self.proc.poll() is not None:
            fail("ovrtsp ended with %d: %s%s" % (self.proc.returncode, self.log(), self.errors()))
        return re.search(r"^ovrtsp: listening on [^\n]*:(\d+)$", self.log(), re.M)

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def errors(self):
        with open(self.err_path, errors="replace") as f:
            return f.read()

    def wait_log(self, what, pattern, timeout=30):
        return wait_for(what, lambda: re.search(pattern, self.log(), re.M), timeout)

    def stop(self):
        """SIGTERM; fails unless it ends cleanly, without a sanitizer's report."""
        self.proc.send_signal(signal.SIGTERM)
        try:
            code = self.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail("ovrtsp did not stop within 60 s of SIGTERM:\n" + self.log()[-3000:])
        errors = self.errors()
        if code != 0 or any(mark in errors for mark in SANITIZER_MARKS):
            fail("ovrtsp ended with %d:\n%s" % (code, errors[-20000:]))


def run(argv, timeout=180, check=True, env=None):
    full_env = dict(os.environ)
    full_env.update(env or {})
    p = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout, env=full_env)
    if check and p.returncode != 0:
        fail("%s ended with %d: %s" % (" ".join(argv), p.returncode, p.stderr.decode(errors="replace")[-3000:]))
    return p


def ffmpeg_receive(url, out, transport="tcp", frames=None, seconds=None, extra_input=(), background=False):
    """FFmpeg copies the stream into an H.264 elementary stream file."""
    argv = ["ffmpeg", "-nostdin", "-v", "error", "-y", "-rtsp_transport", transport] + list(extra_input) + \
           ["-i", url, "-c", "copy", "-an"]
    if frames is not None:
        argv += ["-frames:v", str(frames)]
    if seconds is not None:
        argv += ["-t", str(seconds)]
    argv += ["-f", "h264", out]
    if background:
        return subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return run(argv)


def device_frames(ovctl, out, device, frames, env):
    """What the device layer's H.264 channel gives, as ovctl writes it: the source the gateway must pass on."""
    full_env = dict(os.environ)
    full_env.update(env)
    p = subprocess.run([ovctl, "live"] + device + ["--h264", "--frames", str(frames), "--raw", out],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=full_env, timeout=300)
    if p.returncode != 0:
        fail("ovctl live %s: %s" % (" ".join(device), p.stderr.decode(errors="replace")))
    return access_units(out)


def access_units(path):
    """The stream's access units as FFmpeg's parser cuts them, each its NAL units without start codes."""
    probe = run(["ffprobe", "-v", "error", "-f", "h264", "-show_entries", "packet=pos,size", "-of", "json", path])
    units = []
    with open(path, "rb") as f:
        data = f.read()
    for packet in json.loads(probe.stdout.decode()).get("packets", []):
        pos, size = int(packet["pos"]), int(packet["size"])
        chunk = data[pos:pos + size]
        units.append(tuple(u.rstrip(b"\x00") for u in re.split(b"\x00\x00\x01", chunk) if u.rstrip(b"\x00")))
    return units


def starts_with_key_frame(units):
    """True when the first access unit holds a sequence parameter set or an IDR picture."""
    return bool(units) and any(nal[0] & 0x1F in (5, 7) for nal in units[0])


def find_run(received, source, what, loop_from=0):
    """Fails unless `received` is a run of `source` in order, the source going on from its unit `loop_from`
    once it ends (a clip played in a loop); returns where the run starts."""
    if not received:
        fail(what + ": nothing received")
    n = len(source)

    def unit(j):
        return source[j] if j < n else source[loop_from + (j - loop_from) % (n - loop_from)]

    first_mismatch = None
    for start in range(n):
        if source[start] != received[0]:
            continue
        for i in range(len(received)):
            if received[i] != unit(start + i):
                first_mismatch = first_mismatch or (i, start + i)
                break
        else:
            return start
    if first_mismatch:
        i, j = first_mismatch
        fail("%s: unit %d of %d differs from the source's unit %d" % (what, i, len(received), j))
    fail(what + ": the first unit received is none of the source's")


def count_pictures(path):
    out = run(["ffprobe", "-v", "error", "-f", "h264", "-count_frames", "-select_streams", "v:0", "-show_entries",
               "stream=nb_read_frames", "-of", "csv=p=0", path]).stdout.decode().strip()
    return int(out or 0)


def write_recorders(work, hik_streams, dahua_streams, recordings):
    """Device files of one simulated recorder of each make: channel N sends stream N of the lists (relative
    to work) live and keeps it as the given recordings [(begin, end)]."""
    hik = {"devices": [{"host": "127.0.0.1", "port": 8000, "users": {"admin": "12345"}, "analogChannels": 8,
                        "pacing": "realtime", "channels": {}}]}
    for i, stream in enumerate(hik_streams):
        hik["devices"][0]["channels"][str(i + 1)] = {
            "main": stream, "recordings": [{"begin": b, "end": e} for b, e in recordings]}
    dahua = {"devices": [{"host": "127.0.0.1", "port": 37777, "users": {"admin": "admin123"},
                          "channels": len(dahua_streams), "pacing": "realtime", "streams": {}}]}
    for i, stream in enumerate(dahua_streams):
        dahua["devices"][0]["streams"][str(i + 1)] = {
            "main": stream, "recordings": [{"begin": b, "end": e} for b, e in recordings]}
    paths = (os.path.join(work, "hiksim.json"), os.path.join(work, "dhsim.json"))
    for path, content in zip(paths, (hik, dahua)):
        with open(path, "w") as f:
            json.dump(content, f, indent=1)
    return {"OV_HIKSIM_FILE": paths[0], "OV_DHSIM_FILE": paths[1],
            "OV_HIKSIM_JOURNAL": os.path.join(work, "hik.journal"),
            "OV_DHSIM_JOURNAL": os.path.join(work, "dh.journal")}


def journal_count(path, call):
    if not os.path.exists(path):
        return 0
    with open(path, errors="replace") as f:
        return sum(1 for line in f if line.startswith(call + "("))
