#!/usr/bin/env bash
# The streams the RTSP tests serve, made with FFmpeg into folder $1: 4 s of
# a 320x240 test pattern at 25 pictures a second, a key picture every second,
# no B-pictures (as cameras send), one slice a picture.
#   clip.h264    the encoder's byte stream, parameter sets before each key picture
#   inband.mp4   the same access units in MP4, parameter sets still in them
#   sdp.mp4      encoded for MP4: parameter sets only in the file's header, so
#                the server sends them only in its session description
set -euo pipefail
dir=$1
mkdir -p "$dir"
pattern=(-f lavfi -i testsrc2=size=320x240:rate=25:duration=4)
encode=(-c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p -threads 1)
ffmpeg -nostdin -v error -y "${pattern[@]}" "${encode[@]}" "$dir/clip.h264"
ffmpeg -nostdin -v error -y -r 25 -i "$dir/clip.h264" -c copy "$dir/inband.mp4"
ffmpeg -nostdin -v error -y "${pattern[@]}" "${encode[@]}" "$dir/sdp.mp4"
