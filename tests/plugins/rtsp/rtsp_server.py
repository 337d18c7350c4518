#!/usr/bin/python3
"""An RTSP camera for the tests, served by GStreamer's RTSP server library.

Every client gets a fresh stream of its mount, from the source's beginning.
Prints "PORT <n>" on standard output once it listens, then runs until it is
killed or, when its standard input is a pipe, the pipe closes (so a test
that dies leaves no server behind).

  rtsp_server.py [--port N] [--auth basic|digest --user U --password P]
                 --mount NAME=SOURCE [--mount NAME=SOURCE ...]
  rtsp_server.py [--port N] --silent

SOURCE is an MP4 file of H.264, sent at its own pace as its samples are
(parameter sets in the stream only where the samples hold them, as most
cameras send them; always in the session description), or live:WIDTHxHEIGHT
(an endless encoded test pattern). --silent accepts connections and never
answers, like a camera that hangs; it prints "ACCEPTED" for each.
"""

import argparse
import os
import signal
import socket
import stat
import sys
import threading

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtsp", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402


def launch_line(source):
    pay = "rtph264pay name=pay0 pt=96"
    if source.startswith("live:"):
        width, height = source[5:].split("x")
        return (
            "( videotestsrc is-live=true pattern=ball ! video/x-raw,width=%s,height=%s,framerate=25/1 ! "
            "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 ! "
            "video/x-h264,stream-format=byte-stream,profile=baseline ! %s )" % (width, height, pay)
        )
    # straight from the file: a parser would add parameter sets to the stream
    return "( filesrc location=%s ! qtdemux ! %s )" % (source, pay)


def serve_silent(port):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)  # kept open, never answered
        print("ACCEPTED", flush=True)


def end_with_stdin():
    sys.stdin.buffer.read()
    os._exit(0)


def add_auth(server, factories, method, user, password):
    auth = GstRtspServer.RTSPAuth()
    token = GstRtspServer.RTSPToken()
    token.set_string("media.factory.role", "viewer")
    if method == "digest":
        auth.add_digest(user, password, token)
        auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST)
    else:
        auth.add_basic(GstRtspServer.RTSPAuth.make_basic(user, password), token)
        auth.set_supported_methods(GstRtsp.RTSPAuthMethod.BASIC)
    server.set_auth(auth)
    permissions = GstRtspServer.RTSPPermissions()
    permissions.add_permission_for_role("viewer", "media.factory.access", True)
    permissions.add_permission_for_role("viewer", "media.factory.construct", True)
    for factory in factories:
        factory.set_permissions(permissions)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--mount", action="append", default=[])
    parser.add_argument("--auth", choices=["basic", "digest"])
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--silent", action="store_true")
    args = parser.parse_args()
    # the test that started us may end without a word: a closed pipe ends us too
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    if stat.S_ISFIFO(os.fstat(0).st_mode):
        threading.Thread(target=end_with_stdin, daemon=True).start()
    if args.silent:
        serve_silent(args.port)
        return

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(str(args.port))
    mounts = server.get_mount_points()
    factories = []
    for mount in args.mount:
        name, source = mount.split("=", 1)
        factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch(launch_line(source))
        factory.set_shared(False)
        mounts.add_factory("/" + name, factory)
        factories.append(factory)
    if args.auth:
        add_auth(server, factories, args.auth, args.user, args.password)
    if server.attach(None) == 0:
        sys.exit("cannot listen on port %d" % args.port)
    print("PORT %d" % server.get_bound_port(), flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
