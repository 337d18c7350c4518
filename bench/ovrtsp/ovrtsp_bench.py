"""The RTSP gateway's cost and delay, with smssim's relay as the reference
measured in the same run.

CPU: one 4 Mbit/s live channel of a simulated recorder (720p, 25 pictures a
second, made by FFmpeg at the start) served to 1 and then to 32 viewers, by
ovrtsp (viewers: `ffmpeg -c copy` over RTSP/TCP) and by smssim (viewers:
`ovctl sms-live`); the CPU time of the serving process over a measured
window, per viewer, and ovrtsp's against smssim's.

Latency: the same channel through ovrtsp to one client, GStreamer's rtspsrc
taking each picture's capture time from the RTCP sender reports (the
gateway's clock when the device handed it the picture) against its arrival:
median and 99th percentile, and their ratio to the frame interval.

    python3 bench/ovrtsp/ovrtsp_bench.py BIN_FOLDER [seconds per phase, default 10]

BIN_FOLDER holds ovrtsp, smssim, ovctl and hikps_pack of one build (Release
for figures). The machine's load moves every figure: compare the ratios.
"""

import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

bin_dir = sys.argv[1]
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
work = tempfile.mkdtemp(prefix="ovrtsp_bench.")
tick = os.sysconf("SC_CLK_TCK")


def tool(name):
    return os.path.join(bin_dir, name)


def cpu_of(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick


logs = {}


def start_server(argv, ready):
    log = open(os.path.join(work, os.path.basename(argv[0]) + ".log"), "w+")
    proc = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, env=env)
    deadline = time.monotonic() + 60
    while True:
        log.seek(0)
        match = re.search(ready, log.read(), re.M)
        if match:
            logs[proc.pid] = log
            return proc, match.group(1)
        if proc.poll() is not None or time.monotonic() > deadline:
            log.seek(0)
            sys.exit("%s did not start: %s" % (argv[0], log.read()))
        time.sleep(0.1)


def stop(proc):
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def requests_in(server, pattern):
    log = logs[server.pid]
    log.seek(0)
    return len(re.findall(pattern, log.read(), re.M))


def measure(server, viewer_argv, viewers, request_pattern):
    """The server's CPU seconds per second while `viewers` clients watch, once every one has asked for
    the stream (a loaded machine starts 32 clients slowly) and a little after."""
    before = requests_in(server, request_pattern)
    clients = [subprocess.Popen(viewer_argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
               for _ in range(viewers)]
    deadline = time.monotonic() + 180
    while requests_in(server, request_pattern) < before + viewers:
        if time.monotonic() > deadline:
            sys.exit("only %d of %d viewers started" % (requests_in(server, request_pattern) - before, viewers))
        time.sleep(0.2)
    time.sleep(3)
    c0, t0 = cpu_of(server.pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = cpu_of(server.pid), time.monotonic()
    for c in clients:
        c.send_signal(signal.SIGINT)
    for c in clients:
        try:
            c.wait(timeout=30)
        except subprocess.TimeoutExpired:
            c.kill()
    time.sleep(2)
    return (c1 - c0) / (t1 - t0)


# a 4 Mbit/s stream as a recorder sends it live
clip = os.path.join(work, "clip.mp4")
subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                "testsrc2=size=1280x720:rate=25:duration=10", "-c:v", "libx264", "-preset", "ultrafast", "-b:v",
                "4M", "-minrate", "4M", "-maxrate", "4M", "-bufsize", "1M", "-x264-params", "nal-hrd=cbr", "-g", "50",
                "-bf", "0", clip], check=True)
subprocess.run([tool("hikps_pack"), clip, os.path.join(work, "clip.ps")], check=True, stdout=subprocess.DEVNULL)
with open(os.path.join(work, "hiksim.json"), "w") as f:
    json.dump({"devices": [{"host": "127.0.0.1", "port": 8000, "users": {"admin": "12345"}, "analogChannels": 1,
                            "pacing": "realtime", "channels": {"*": {"main": "clip.ps"}}}]}, f)
env = dict(os.environ, OV_HIKSIM_FILE=os.path.join(work, "hiksim.json"))
channel = "cam=hik,127.0.0.1:8000,admin,12345,1"
bitrate = os.path.getsize(os.path.join(work, "clip.ps")) * 8 / 10 / 1e6

results = {}
sms, address = start_server([tool("smssim"), "--port", "0", "--channel", channel],
                            r"^smssim: listening on (\S+)")
sms_viewer = [tool("ovctl"), "sms-live", "--addr", address, "--password", "12345", "--id", "cam", "--raw", "/dev/null",
              "--seconds", str(int(seconds + 30))]
for n in (1, 32):
    results[("smssim", n)] = measure(sms, sms_viewer, n, r": live ")
stop(sms)

gw, port = start_server([tool("ovrtsp"), "--port", "0", "--bind", "127.0.0.1", "--channel", channel],
                        r"^ovrtsp: listening on \S+:(\d+)$")
url = "rtsp://127.0.0.1:%s/cam" % port
rtsp_viewer = ["ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i", url, "-c", "copy", "-f", "null",
               "-"]
for n in (1, 32):
    results[("ovrtsp", n)] = measure(gw, rtsp_viewer, n, r": PLAY ")

# latency: capture time (sender reports) against arrival at the client
probe = r'''
import sys, time, gi
gi.require_version("Gst", "1.0")
from gi.repository import Gst
Gst.init(None)
p = Gst.parse_launch("rtspsrc name=s protocols=tcp latency=0 add-reference-timestamp-meta=true ! "
                     "rtph264depay ! appsink name=k sync=false emit-signals=true")
p.get_by_name("s").set_property("location", sys.argv[1])
caps = Gst.Caps.from_string("timestamp/x-ntp")
delays = []
def sample(sink):
    buf = sink.emit("pull-sample").get_buffer()
    meta = buf.get_reference_timestamp_meta(caps)
    if meta is not None:
        delays.append((time.time() + 2208988800) * 1e3 - meta.timestamp / 1e6)
    return Gst.FlowReturn.OK
p.get_by_name("k").connect("new-sample", sample)
p.set_state(Gst.State.PLAYING)
time.sleep(float(sys.argv[2]))
p.set_state(Gst.State.NULL)
print(" ".join("%.2f" % d for d in delays[25:]))
'''
python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
out = subprocess.run([python, "-c", probe, url, str(seconds + 5)], stdout=subprocess.PIPE, check=True).stdout.decode()
stop(gw)
delays = sorted(float(x) for x in out.split())

print("one live channel of %.1f Mbit/s, %.0f s a phase; server CPU seconds per second" % (bitrate, seconds))
for server in ("smssim", "ovrtsp"):
    one, many = results[(server, 1)], results[(server, 32)]
    print("  %-7s 1 viewer %.4f   32 viewers %.4f (%.4f a viewer, %.2f of the single viewer's)" %
          (server, one, many, many / 32, many / 32 / one if one else float("nan")))
print("  ovrtsp against smssim: %.2f x at 1 viewer, %.2f x at 32 viewers" %
      (results[("ovrtsp", 1)] / results[("smssim", 1)], results[("ovrtsp", 32)] / results[("smssim", 32)]))
if delays:
    median = statistics.median(delays)
    p99 = delays[min(len(delays) - 1, int(len(delays) * 0.99))]
    print("live latency, device hand-over to client arrival, %d pictures: median %.1f ms (%.2f frame intervals), "
          "99th percentile %.1f ms (%.2f)" % (len(delays), median, median / 40, p99, p99 / 40))
else:
    print("live latency: the client saw no sender report")
shutil.rmtree(work, ignore_errors=True)
