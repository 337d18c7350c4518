"""GStreamer's RTSP client against one recording URL: it plays, seeks to
120 s, plays at twice the speed, pauses and resumes; positions and the pace
of the pictures are checked on the client's own clock. Prints what it saw; exits non-zero on the
first check that fails.

    rtspsrc_control.py <rtsp url of a recording at least 180 s long>
"""

import sys
import threading
import time

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402

Gst.init(None)
url = sys.argv[1]
pipeline = Gst.parse_launch(
    "rtspsrc name=src protocols=tcp latency=300 ! rtph264depay ! h264parse ! avdec_h264 ! "
    "appsink name=sink sync=true emit-signals=true max-buffers=4 drop=false")
pipeline.get_by_name("src").set_property("location", url)
sink = pipeline.get_by_name("sink")
lock = threading.Lock()
seen = {"count": 0, "last_pts": None}


def on_sample(appsink):
    sample = appsink.emit("pull-sample")
    with lock:
        seen["count"] += 1
        seen["last_pts"] = sample.get_buffer().pts
    return Gst.FlowReturn.OK


sink.connect("new-sample", on_sample)


def fail(text):
    print("FAIL: " + text)
    pipeline.set_state(Gst.State.NULL)
    sys.exit(1)


def count():
    with lock:
        return seen["count"]


def wait_frames(n, timeout, what):
    start = count()
    deadline = time.monotonic() + timeout
    while count() < start + n:
        bus_error()
        if time.monotonic() > deadline:
            fail("%s: fewer than %d pictures within %d s" % (what, n, timeout))
        time.sleep(0.05)


def bus_error():
    msg = pipeline.get_bus().pop_filtered(Gst.MessageType.ERROR | Gst.MessageType.EOS)
    if msg is not None:
        if msg.type == Gst.MessageType.ERROR:
            err, debug = msg.parse_error()
            fail("error from the pipeline: %s (%s)" % (err.message, debug))
        fail("the stream ended early")


def position():
    ok, pos = pipeline.query_position(Gst.Format.TIME)
    if not ok:
        fail("no position")
    return pos / Gst.SECOND


pipeline.set_state(Gst.State.PLAYING)
wait_frames(25, 60, "start")
print("playing at %.1f s" % position())

# a seek: the position moves to 120 s and pictures follow from there
pipeline.seek_simple(Gst.Format.TIME, Gst.SeekFlags.FLUSH | Gst.SeekFlags.KEY_UNIT, 120 * Gst.SECOND)
wait_frames(10, 60, "after the seek")
pos = position()
if not 119 <= pos <= 125:
    fail("after a seek to 120 s the position is %.1f s" % pos)
print("seek to 120 s: at %.1f s" % pos)

# twice the speed, done by the server (rtspsrc asks with Scale for a trick
# mode seek): the recording's pictures (25 a second) come twice as fast
pipeline.seek(2.0, Gst.Format.TIME, Gst.SeekFlags.FLUSH | Gst.SeekFlags.TRICKMODE, Gst.SeekType.SET, int(position() * Gst.SECOND),
              Gst.SeekType.NONE, -1)
wait_frames(10, 60, "at twice the speed")
c0, t0 = count(), time.monotonic()
time.sleep(4)
bus_error()
rate = (count() - c0) / (time.monotonic() - t0) / 25.0
if not 1.6 <= rate <= 2.4:
    fail("asked for twice the speed, the pictures come at %.2f times the recording's pace" % rate)
print("Scale 2: the pictures come at %.2f times the recording's pace" % rate)

pipeline.seek(1.0, Gst.Format.TIME, Gst.SeekFlags.FLUSH, Gst.SeekType.SET, int(position() * Gst.SECOND),
              Gst.SeekType.NONE, -1)
wait_frames(10, 60, "back at normal speed")

# pause: nothing comes and the position holds; resume goes on from there
pipeline.set_state(Gst.State.PAUSED)
time.sleep(1)
held_pos, held_count = position(), count()
time.sleep(3)
bus_error()
if count() > held_count + 1 or abs(position() - held_pos) > 0.2:
    fail("paused, yet %d pictures came and the position moved from %.1f to %.1f s" %
         (count() - held_count, held_pos, position()))
pipeline.set_state(Gst.State.PLAYING)
wait_frames(25, 60, "after resuming")
resumed = position()
if not held_pos <= resumed <= held_pos + 5:
    fail("resumed at %.1f s after a pause at %.1f s" % (resumed, held_pos))
print("pause at %.1f s held for 3 s; resumed to %.1f s" % (held_pos, resumed))
pipeline.set_state(Gst.State.NULL)
