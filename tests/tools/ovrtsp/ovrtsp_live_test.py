"""Live streams through the gateway, judged by FFmpeg: a simulated recorder
of each make and a "file" channel, over RTP on TCP and on UDP; the access
units received are the source's, byte for byte and in order; sixteen viewers
of one channel all get every frame through one device session.

    ovrtsp_live_test.py <ovrtsp> <ovctl> <hikps_pack> <dhav_pack> <clip.mp4> <work folder>
"""

import os
import shutil
import sys
import time

from ovrtsp_harness import (Gateway, access_units, count_pictures, device_frames, fail, ffmpeg_receive, find_run,
                            journal_count, run, starts_with_key_frame, write_recorders)

ovrtsp, ovctl, hikps_pack, dhav_pack, clip, work = sys.argv[1:7]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)

run([hikps_pack, clip, os.path.join(work, "clip.ps")])
run([dhav_pack, clip, os.path.join(work, "clip.dhav")])
env = write_recorders(work, ["clip.ps"], ["clip.dhav"], [])
# The sources: what each device channel gives, 200 pictures; from the
# second pass through the 100-picture clip on, every pass is the same.
LOOP_FROM = 100
devices = {
    "hik": ["--type", "hik", "--addr", "127.0.0.1:8000", "--user", "admin", "--pass", "12345", "--chan", "1"],
    "dahua": ["--type", "dahua", "--addr", "127.0.0.1", "--user", "admin", "--pass", "admin123", "--chan", "1"],
    "clip": ["--type", "file", "--chan", clip],
}
sources = {name: device_frames(ovctl, os.path.join(work, name + "_device.h264"), device, 200, env)
           for name, device in devices.items()}

gateway = Gateway(ovrtsp, work, "live", [
    "--channel", "hik=hik,127.0.0.1:8000,admin,12345,1",
    "--channel", "dahua=dahua,127.0.0.1,admin,admin123,1",
    "--channel", "clip=file,,,,%s" % clip,
    "--linger-ms", "1000"], env)
log = gateway.log()
for name in ("hik", "dahua", "clip"):
    if gateway.base + name not in log:
        fail("the start-up lines do not show the URL of " + name + ":\n" + log)

# --- every make, both transports: what FFmpeg copies is the source's
for name in ("hik", "dahua", "clip"):
    for transport in ("tcp", "udp"):
        what = "%s over %s" % (name, transport)
        out = os.path.join(work, "%s_%s.h264" % (name, transport))
        ffmpeg_receive(gateway.base + name, out, transport=transport, frames=75)
        got = access_units(out)
        if len(got) != 75 or count_pictures(out) != 75:
            fail("%s: %d access units, %d pictures, not 75" % (what, len(got), count_pictures(out)))
        start = find_run(got, sources[name], what, LOOP_FROM)
        if not starts_with_key_frame(got):
            fail(what + ": the first access unit is not a key frame with its parameter sets")
        print("%s: 75 access units equal to the source's from its unit %d" % (what, start))

# --- sixteen viewers of one channel: every one gets every frame, one device session
plays_before = journal_count(env["OV_HIKSIM_JOURNAL"], "NET_DVR_RealPlay_V40")
viewers = []
for i in range(16):
    out = os.path.join(work, "viewer%02d.h264" % i)
    viewers.append((out, ffmpeg_receive(gateway.base + "hik", out, seconds=8, background=True)))
for out, proc in viewers:
    if proc.wait(timeout=240) != 0:
        fail("viewer %s: %s" % (out, proc.stderr.read().decode(errors="replace")[-2000:]))
for out, _ in viewers:
    got = access_units(out)
    # 8 s at 25 a second, less what a loaded machine costs a late starter
    if len(got) < 100:
        fail("viewer %s got %d access units in 8 s" % (out, len(got)))
    find_run(got, sources["hik"], "viewer " + os.path.basename(out), LOOP_FROM)
plays = journal_count(env["OV_HIKSIM_JOURNAL"], "NET_DVR_RealPlay_V40") - plays_before
if plays > 1:
    fail("16 viewers of one channel opened %d device sessions" % plays)
print("16 viewers: every frame each, %d device session(s) opened for them" % plays)

# --- the sub stream is a channel of its own, opened through the sub-stream call
ffmpeg_receive(gateway.base + "hik/sub", os.path.join(work, "sub.h264"), frames=25)
find_run(access_units(os.path.join(work, "sub.h264")), sources["hik"], "hik/sub", LOOP_FROM)
gateway.wait_log("the device channel closed after its last viewer", r"^ovrtsp: hik/sub: no viewer left")

gateway.stop()
print("ovrtsp live: all checks passed")
