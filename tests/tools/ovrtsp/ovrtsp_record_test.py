"""Recordings by time through the gateway, on a simulated recorder of each
make: FFmpeg copies a range whole (every access unit of the source, in
order, and the stream ends with the range) and starts where `-ss` says;
GStreamer's rtspsrc seeks, changes the speed and pauses and resumes.

    ovrtsp_record_test.py <ovrtsp> <ovctl> <hikps_pack> <dhav_pack> <clip.mp4> <work folder>
"""

import os
import re
import shutil
import subprocess
import sys
import time

from ovrtsp_harness import (Gateway, access_units, device_frames, fail, ffmpeg_receive, find_run, run,
                            starts_with_key_frame, write_recorders)

ovrtsp, ovctl, hikps_pack, dhav_pack, clip, work = sys.argv[1:7]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)

# A clip whose pictures are told apart by their decoded hashes: 17 s at 25
# pictures a second, a key frame every second. 17 s does not divide 300, so
# a playback that ignored a seek to 300 s would start at another picture.
CLIP_SECONDS = 17
FPS = 25
marked = os.path.join(work, "marked.mp4")
run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
     "testsrc2=size=320x240:rate=%d:duration=%d" % (FPS, CLIP_SECONDS), "-c:v", "libx264", "-g", str(FPS),
     "-bf", "0", "-pix_fmt", "yuv420p", marked])
for src, pack, out in ((marked, hikps_pack, "marked.ps"), (marked, dhav_pack, "marked.dhav"),
                       (clip, hikps_pack, "clip.ps"), (clip, dhav_pack, "clip.dhav")):
    run([pack, src, os.path.join(work, out)])
env = write_recorders(work, ["clip.ps", "marked.ps"], ["clip.dhav", "marked.dhav"],
                      [("2024-05-01 10:00:00", "2024-05-01 10:10:00")])
# the recordings hold the streams the channels send live: the device layer's
# frames of those are the source, from the second pass on the same each pass
LOOP_FROM = 100
sources = {
    "hik": device_frames(ovctl, os.path.join(work, "hik_device.h264"), [
        "--type", "hik", "--addr", "127.0.0.1:8000", "--user", "admin", "--pass", "12345", "--chan", "1"], 200, env),
    "dahua": device_frames(ovctl, os.path.join(work, "dahua_device.h264"), [
        "--type", "dahua", "--addr", "127.0.0.1", "--user", "admin", "--pass", "admin123", "--chan", "1"], 200, env),
}
marked_hashes = [line.split(",")[-1].strip() for line in run(
    ["ffmpeg", "-nostdin", "-v", "error", "-i", marked, "-f", "framemd5", "-"]).stdout.decode().splitlines()
    if not line.startswith("#")]

gateway = Gateway(ovrtsp, work, "record", [
    "--channel", "hik=hik,127.0.0.1:8000,admin,12345,1",
    "--channel", "hik2=hik,127.0.0.1:8000,admin,12345,2",
    "--channel", "dahua=dahua,127.0.0.1,admin,admin123,1",
    "--channel", "dahua2=dahua,127.0.0.1,admin,admin123,2"], env)


def record_url(name, start, end):
    return "%s%s/record?start=2024-05-01T%s&end=2024-05-01T%s" % (gateway.base, name, start, end)


# --- a whole range: 8 s of the 4-s clip twice over, every access unit in order, then the end
for name in ("hik", "dahua"):
    for transport in ("tcp", "udp"):
        what = "%s recording over %s" % (name, transport)
        out = os.path.join(work, "%s_%s.h264" % (name, transport))
        began = time.monotonic()
        ffmpeg_receive(record_url(name, "10:00:00", "10:00:08"), out, transport=transport)
        took = time.monotonic() - began
        got = access_units(out)
        # every picture of the range; UDP on a loaded machine may lose a packet's picture at most
        want = 8 * FPS
        if transport == "tcp" and len(got) != want:
            fail("%s: %d access units, not %d" % (what, len(got), want))
        if transport == "udp" and not want - 2 <= len(got) <= want:
            fail("%s: %d access units, not %d" % (what, len(got), want))
        if not starts_with_key_frame(got):
            fail(what + ": does not start with a key frame")
        if transport == "tcp":
            if find_run(got, sources[name], what, LOOP_FROM) != 0:
                fail(what + ": does not start at the range's first picture")
        # played at the recording's pace, not as fast as the device sends
        if took < 6:
            fail("%s: 8 s of recording took only %.1f s" % (what, took))
        print("%s: %d access units of the source, in order, in %.1f s" % (what, len(got), took))


# --- ffmpeg -ss 300: the first picture is the one 300 s into the range (within a second)
def first_picture_at(url, extra):
    out = run(["ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport", "tcp"] + extra +
              ["-i", url, "-frames:v", "1", "-f", "framemd5", "-"]).stdout.decode()
    hashes = [line.split(",")[-1].strip() for line in out.splitlines() if not line.startswith("#")]
    if not hashes or hashes[0] not in marked_hashes:
        fail("%s: the first picture is none of the source's" % url)
    return marked_hashes.index(hashes[0])


for name in ("hik2", "dahua2"):
    url = record_url(name, "10:00:00", "10:10:00")
    first = first_picture_at(url, [])
    if first != 0:
        fail("%s: starts at picture %d, not at the first" % (name, first))
    index = first_picture_at(url, ["-ss", "300"])
    want = (300 % CLIP_SECONDS) * FPS
    frames = len(marked_hashes)
    off = min((index - want) % frames, (want - index) % frames)
    if off > FPS:
        fail("%s: -ss 300 starts at picture %d, %d pictures from %d" % (name, index, off, want))
    print("%s: -ss 300 starts at picture %d (300 s is picture %d)" % (name, index, want))

# --- GStreamer's rtspsrc: a seek, a speed and a pause
for name in ("hik2", "dahua2"):
    p = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "rtspsrc_control.py"),
                        record_url(name, "10:00:00", "10:10:00")], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=300)
    print(p.stdout.decode(errors="replace"))
    if p.returncode != 0:
        fail("rtspsrc against %s" % name)
log = gateway.log()
for header in ("Range npt=120", "Scale 2", "PAUSE"):
    if header not in log:
        fail("the gateway's log shows no %s:\n%s" % (header, log[-3000:]))

# --- the range's length in the answers
describe = subprocess.run(["ffprobe", "-v", "debug", "-rtsp_transport", "tcp", record_url("hik", "10:00:00", "10:02:30")],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120).stdout.decode(errors="replace")
if not re.search(r"a=range:npt=0(\.0+)?-150(\.0+)?", describe):
    fail("DESCRIBE does not give the range's 150 s:\n" + describe[-3000:])

gateway.stop()
print("ovrtsp recordings: all checks passed")
