"""The gateway's answers to what goes wrong: unknown names, malformed
requests, a recorder that refuses the login, a camera lost and back while
viewers wait, a viewer that stops reading, and users without the password.

    ovrtsp_faults_test.py <ovrtsp> <ovctl> <hikps_pack> <clip.mp4> <flaky stage folder> <work folder>
"""

import os
import re
import shutil
import socket
import subprocess
import sys
import time

from ovrtsp_harness import (Gateway, access_units, device_frames, fail, ffmpeg_receive, find_run, run, wait_for,
                            write_recorders)

ovrtsp, ovctl, hikps_pack, clip, stage, work = sys.argv[1:7]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
run([hikps_pack, clip, os.path.join(work, "clip.ps")])
env = write_recorders(work, ["clip.ps"], [], [("2024-05-01 10:00:00", "2024-05-01 10:10:00")])
# the "file" channel's frames as the device layer gives them; every pass
# through the 100-picture clip from the second on is the same
file_units = device_frames(ovctl, os.path.join(work, "file_device.h264"), ["--type", "file", "--chan", clip], 200, {})


class RtspConnection:
    """A bare RTSP connection, for requests no ordinary client sends and for a viewer that stops reading."""

    def __init__(self, port, receive_buffer=None):
        self.sock = socket.socket()
        if receive_buffer:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.sock.settimeout(30)
        self.sock.connect(("127.0.0.1", port))
        self.cseq = 0
        self.pending = b""

    def request(self, method, url, headers=()):
        self.cseq += 1
        text = "%s %s RTSP/1.0\r\nCSeq: %d\r\n" % (method, url, self.cseq)
        text += "".join("%s: %s\r\n" % h for h in headers) + "\r\n"
        self.sock.sendall(text.encode())
        return self.answer()

    def answer(self):
        while b"\r\n\r\n" not in self.pending:
            chunk = self.sock.recv(4096)
            if not chunk:
                fail("the gateway closed the connection without an answer")
            self.pending += chunk
            # interleaved media before the answer is skipped
            while self.pending.startswith(b"$") and len(self.pending) >= 4:
                size = int.from_bytes(self.pending[2:4], "big")
                if len(self.pending) < 4 + size:
                    break
                self.pending = self.pending[4 + size:]
        head, self.pending = self.pending.split(b"\r\n\r\n", 1)
        lines = head.decode(errors="replace").split("\r\n")
        headers = dict(line.split(": ", 1) for line in lines[1:] if ": " in line)
        length = int(headers.get("Content-Length", "0"))
        while len(self.pending) < length:
            self.pending += self.sock.recv(4096)
        body, self.pending = self.pending[:length], self.pending[length:]
        return int(lines[0].split()[1]), headers, body.decode(errors="replace")

    def close(self):
        self.sock.close()


def status_of(port, method, url, headers=()):
    c = RtspConnection(port)
    try:
        return c.request(method, url, headers)[0]
    finally:
        c.close()


# ------------------------------------------------------------------ one gateway, recorders and a file
gateway = Gateway(ovrtsp, work, "faults", [
    "--channel", "hik=hik,127.0.0.1:8000,admin,12345,1",
    "--channel", "refused=hik,127.0.0.1:8000,admin,wrong,1",
    "--channel", "clip=file,,,,%s" % clip, "--queue-frames", "50"], env)
port = gateway.port
rec = "hik/record?start=2024-05-01T10:00:00&end=2024-05-01T10:10:00"

# unknown names and paths: 404
for path in ("nosuch", "hik/bogus", "hik/sub/more", "nosuch/record?start=2024-05-01T10:00:00&end=2024-05-01T10:10:00"):
    code = status_of(port, "DESCRIBE", gateway.base + path)
    if code != 404:
        fail("DESCRIBE %s answered %d, not 404" % (path, code))

# malformed requests: 400, and the gateway stays up
bad = [
    "hik/record",
    "hik/record?start=2024-05-01T10:10:00&end=2024-05-01T10:00:00",
    "hik/record?start=2024-05-01T10:00:00&end=2024-05-01T10:00:00",
    "hik/record?start=2024-13-01T10:00:00&end=2024-14-01T10:00:00",
    "hik/record?start=2024-05-01T10:00:00&end=2034-05-01T10:00:00",
    "hik/record?start=yesterday&end=today",
    "hik/record?start=2024-05-01T10:00:00&end=2024-05-01T10%",
    "hik/record?start=2024-05-01T10:00:00&end=2024-05-01T10:10:00&speed=2",
]
for path in bad:
    code = status_of(port, "DESCRIBE", gateway.base + path)
    if code != 400:
        fail("DESCRIBE %s answered %d, not 400" % (path, code))

# Scale 0, negative or absurd on a recording's PLAY: 400; a range past its end: a 4xx
for scale in ("0", "-1", "-0.5", "1e9", "fast"):
    c = RtspConnection(port)
    code, _, sdp = c.request("DESCRIBE", gateway.base + rec, [("Accept", "application/sdp")])
    if code != 200 or "a=range:npt=0" not in sdp:
        fail("DESCRIBE of a recording answered %d: %s" % (code, sdp))
    code, headers, _ = c.request("SETUP", gateway.base + "hik/record/stream=0",
                                 [("Transport", "RTP/AVP/TCP;unicast;interleaved=0-1")])
    if code != 200:
        fail("SETUP of a recording answered %d" % code)
    session = headers["Session"].split(";")[0]
    code = c.request("PLAY", gateway.base + "hik/record", [("Session", session), ("Scale", scale)])[0]
    if code != 400:
        fail("PLAY with Scale %s answered %d, not 400" % (scale, code))
    if scale == "0":
        code = c.request("PLAY", gateway.base + "hik/record", [("Session", session), ("Range", "npt=100000-")])[0]
        if not 400 <= code < 500:
            fail("PLAY from 100000 s of a 600 s range answered %d" % code)
    c.close()

# not RTSP at all
s = socket.create_connection(("127.0.0.1", port), timeout=30)
s.sendall(b"\x16\x03\x01\x00\xa5garbage that is not a request\r\n\r\n")
try:
    s.recv(4096)
except OSError:
    pass
s.close()
if status_of(port, "OPTIONS", gateway.base + "hik") != 200:
    fail("the gateway does not answer after a malformed request")
print("404 for unknown streams, 400 for malformed requests and speeds")

# a recorder that refuses the login: an RTSP error within 5 s, the device layer's text in the log
began = time.monotonic()
p = run(["ffprobe", "-v", "error", "-rtsp_transport", "tcp", gateway.base + "refused"], check=False)
took = time.monotonic() - began
if p.returncode == 0 or took > 5:
    fail("a refused login answered %s after %.1f s" % ("an error" if p.returncode else "success", took))
ovctl_text = run([ovctl, "live", "--type", "hik", "--addr", "127.0.0.1:8000",
                  "--user", "admin", "--pass", "wrong", "--chan", "1", "--h264", "--frames", "1"],
                 check=False, env=env).stderr.decode(errors="replace")
# the device layer's code and text, without what ovctl adds of the vendor's code
device_text = re.search(r"(error -?\d+: .+?)\s*(\(HCNetSDK error \d+\))?$", ovctl_text.strip())
if not device_text:
    fail("ovctl does not show the device layer's text for the refused login: " + ovctl_text)
gateway.wait_log("the device layer's text in the log", re.escape(device_text.group(1).strip()), 10)
print("refused login: RTSP error after %.1f s, \"%s\" in the log" % (took, device_text.group(1).strip()))

# a viewer that stops reading holds up nobody: another gets every frame
slow = RtspConnection(port, receive_buffer=4096)
if slow.request("DESCRIBE", gateway.base + "clip")[0] != 200:
    fail("DESCRIBE for the slow viewer")
code, headers, _ = slow.request("SETUP", gateway.base + "clip/stream=0",
                                [("Transport", "RTP/AVP/TCP;unicast;interleaved=0-1")])
session = headers["Session"].split(";")[0]
if slow.request("PLAY", gateway.base + "clip", [("Session", session)])[0] != 200:
    fail("PLAY for the slow viewer")
# it reads nothing from here on
out = os.path.join(work, "beside_slow.h264")
ffmpeg_receive(gateway.base + "clip", out, seconds=12)
got = access_units(out)
if len(got) < 250:
    fail("beside a stalled viewer another got %d access units in 12 s" % len(got))
find_run(got, file_units, "the viewer beside a stalled one", 100)
gateway.wait_log("the stalled viewer's queue overflowing", r"^ovrtsp: clip: a viewer fell \d+ frames behind")
slow.close()
print("a stalled viewer: the other got %d access units, every one in order" % len(got))
gateway.stop()

# ------------------------------------------------------------------ users: digest authentication
gateway = Gateway(ovrtsp, work, "auth", ["--channel", "clip=file,,,,%s" % clip, "--user", "viewer:s3cret"])
for user in ("", "viewer:wrong@", "nobody:s3cret@"):
    url = gateway.base.replace("rtsp://", "rtsp://" + user) + "clip"
    p = run(["ffprobe", "-v", "error", "-rtsp_transport", "tcp", url], check=False)
    if p.returncode == 0 or b"401" not in p.stderr:
        fail("%s answered %s" % (url, p.stderr.decode(errors="replace")))
code, headers, _ = RtspConnection(gateway.port).request("DESCRIBE", gateway.base + "clip")
if code != 401 or "Digest" not in headers.get("WWW-Authenticate", ""):
    fail("without credentials: %d %s" % (code, headers))
ffmpeg_receive(gateway.base.replace("rtsp://", "rtsp://viewer:s3cret@") + "clip", os.path.join(work, "auth.h264"),
               frames=25)
gateway.stop()
print("digest authentication: 401 without or with wrong credentials, the stream with the right ones")

# ------------------------------------------------------------------ a camera lost and back
state = os.path.join(work, "camera.state")
with open(state, "w") as f:
    f.write("up\n")
gateway = Gateway(ovrtsp, work, "flaky", ["--channel", "cam=flaky,%s,,,%s" % (state, clip), "--stall-ms", "1500"],
                  {"LD_LIBRARY_PATH": stage + ":" + os.environ.get("LD_LIBRARY_PATH", "")})
out = os.path.join(work, "flaky.h264")
viewer = subprocess.Popen(["ffmpeg", "-nostdin", "-v", "error", "-y", "-rtsp_transport", "tcp", "-i",
                           gateway.base + "cam", "-c", "copy", "-flush_packets", "1", "-t", "30", "-f", "h264", out],
                          stderr=subprocess.PIPE)
wait_for("pictures before the camera is lost", lambda: os.path.exists(out) and os.path.getsize(out) > 100000, 60)
with open(state, "w") as f:
    f.write("down\n")
gateway.wait_log("the gateway sees the camera lost", r"^ovrtsp: cam: no frame for .* lost", 30)
gateway.wait_log("the gateway tries the camera again", r"^ovrtsp: cam: cannot open .*设备离线", 30)
size_lost = os.path.getsize(out)
time.sleep(2)
with open(state, "w") as f:
    f.write("up\n")
back = time.monotonic()
wait_for("pictures within 5 s of the camera coming back", lambda: os.path.getsize(out) > size_lost + 20000, 5)
print("camera back: pictures again after %.1f s" % (time.monotonic() - back))
if viewer.wait(timeout=120) != 0:
    fail("the viewer's session did not survive the camera's loss: " + viewer.stderr.read().decode(errors="replace"))
gateway.stop()
print("ovrtsp faults: all checks passed")
