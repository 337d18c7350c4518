#!/usr/bin/env bash
# ovctl against a simulated recorder behind smssim, reached with the keys
# "ovsms" and "ova": the types are listed, the H.264 channel is recorded and
# captured, the search lists the server's recordings under both keys, a
# playback runs into a window, and both keys' live play runs into a window,
# recorded and captured through the play itself.
#
#   servbridge_ovctl_test.sh <ovctl> <smssim> <hikps_pack> <clip> <hiksim.example.json> <work folder>
set -euo pipefail
. "$(dirname "$0")/../../script_lib.sh"
ovctl=$1
smssim=$2
hikps_pack=$3
clip=$4
example=$5
work=$6
fresh_folder "$work"

# the example recorder, its channels sending the clip packed here
"$hikps_pack" "$clip" "$work/clip.ps" >/dev/null || fail "hikps_pack"
sed "s|\"clip.ps\"|\"$work/clip.ps\"|g" "$example" >"$work/hiksim.json"
OV_HIKSIM_FILE="$work/hiksim.json" start_smssim "$smssim" "$work/sim.txt" \
  --channel cam1=hik,127.0.0.1:8000,admin,12345,1 \
  --record "2024-05-01 10:00:00,2024-05-01 10:05:00,1234" --record "2024-05-01 11:00:00,2024-05-01 11:00:30,5678"
server=(--addr "$sim_addr" --user admin --pass 12345)
device='{"id":"1","addr":"127.0.0.1:8000","type":"hik","user":"admin","passw":"12345"}'

"$ovctl" types >"$work/types.txt" || fail "types"
grep -qx "  ova" "$work/types.txt" || fail "types: $(cat "$work/types.txt")"
grep -qx "  ovsms" "$work/types.txt" || fail "types: $(cat "$work/types.txt")"

show=()
if [ -n "${DISPLAY:-}" ]; then
  show=(--window)
fi
"$ovctl" live --type ovsms "${server[@]}" --chan cam1 --h264 --frames 40 "${show[@]}" \
  --record "$work/live.ps" --snapshot "$work/live.jpg" >"$work/live.txt" || fail "live: $(cat "$work/live.txt")"
grep -q '^ovsms channel "cam1" through GetLiveH264Chan: 40 frames' "$work/live.txt" ||
  fail "live: $(cat "$work/live.txt")"
expect_eq "recorded codec" "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 \
  "$work/live.ps")" h264
expect_eq "snapshot" "$(ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 \
  "$work/live.jpg")" mjpeg,640,360
grep -q 'live hik 127.0.0.1:8000 user "admin" chan "1" mode 0' "$work/sim.txt" ||
  fail "the server relayed no H.264 channel: $(cat "$work/sim.txt")"

expected="2024-05-01 10:00:00  2024-05-01 10:05:00        1234 bytes
2024-05-01 11:00:00  2024-05-01 11:00:30        5678 bytes
2 recordings"
range=(--from "2024-05-01 00:00:00" --to "2024-05-01 23:59:59")
"$ovctl" find --type ovsms "${server[@]}" --chan cam1 "${range[@]}" >"$work/find.txt" || fail "find: $(cat "$work/find.txt")"
expect_eq "find ovsms" "$(cat "$work/find.txt")" "$expected"
"$ovctl" find --type ova "${server[@]}" --chan "$device" "${range[@]}" >"$work/find2.txt" ||
  fail "find ova: $(cat "$work/find2.txt")"
expect_eq "find ova" "$(cat "$work/find2.txt")" "$expected"
rc=0
"$ovctl" find --type ova "${server[@]}" --chan '{"id":"1"}' "${range[@]}" >/dev/null 2>"$work/refused.txt" || rc=$?
[ "$rc" != 0 ] || fail "a description without its members was searched"

if [ -n "${DISPLAY:-}" ]; then
  "$ovctl" playback --type ovsms "${server[@]}" --chan cam1 --from "2024-05-01 11:00:00" --to "2024-05-01 11:00:10" \
    --window --speed 4 --seconds 3 >"$work/playback.txt" || fail "playback: $(cat "$work/playback.txt")"
  grep -q 'playback hik 127.0.0.1:8000 user "admin" chan "1"' "$work/sim.txt" ||
    fail "the server played nothing back: $(cat "$work/sim.txt")"
  # asked before the first frame, which the relayed playback refuses: taken
  # once the frames come
  grep -q ", speed 4x" "$work/playback.txt" || fail "the speed was not taken: $(cat "$work/playback.txt")"
fi
# Neither key hands out a channel ovctl could decode: without a window it
# says how to play them instead.
rc=0
"$ovctl" live --type ovsms "${server[@]}" --chan cam1 --seconds 1 >/dev/null 2>"$work/nowindow.txt" || rc=$?
[ "$rc" != 0 ] || fail "a live run without a window and without --h264 succeeded"
grep -q -- "use --window or --wid.*or --h264" "$work/nowindow.txt" || fail "no hint: $(cat "$work/nowindow.txt")"
rc=0
"$ovctl" live --type ova "${server[@]}" --chan "$device" --h264 --seconds 1 >/dev/null 2>"$work/nowindow2.txt" ||
  rc=$?
[ "$rc" != 0 ] || fail "an ova live run without a window succeeded"
grep -q -- "use --window or --wid" "$work/nowindow2.txt" || fail "no hint: $(cat "$work/nowindow2.txt")"

# rgb_at <picture> <x> <y>: the pixel as FFmpeg decodes it, "R G B".
rgb_at() {
  ffmpeg -v error -i "$1" -frames:v 1 -vf "format=rgb24,crop=1:1:$2:$3" -f rawvideo -pix_fmt rgb24 - | od -An -tu1 | xargs
}

# expect_like_clip <name> <picture>: the colour bars stand still in the clip,
# so the captured picture shows them as FFmpeg shows the clip's first one.
expect_like_clip() {
  local x want got i
  for x in 50 160 270 370 590; do
    want=($(rgb_at "$clip" "$x" 40))
    got=($(rgb_at "$2" "$x" 40))
    for i in 0 1 2; do
      [ "${#got[@]}" = 3 ] && [ $((got[i] - want[i])) -le 40 ] && [ $((want[i] - got[i])) -le 40 ] ||
        fail "$1: pixel $x,40 is ${got[*]}, the clip shows ${want[*]}"
    done
  done
}

# live_window_play <name> <ovctl live arguments...>: plays into a window for
# 3 s, recording and capturing; the recording must be a stream FFmpeg reads
# and the capture a JPEG of the channel's size.
live_window_play() {
  local name=$1
  shift
  "$ovctl" live "$@" "${server[@]}" --window --seconds 3 --record "$work/$name.rec" --snapshot "$work/$name.jpg" \
    >"$work/$name.txt" 2>&1 || fail "$name: $(cat "$work/$name.txt")"
  grep -q 'through RealPlay: played into window' "$work/$name.txt" || fail "$name: $(cat "$work/$name.txt")"
  [ -s "$work/$name.rec" ] || fail "$name: the recording is empty"
  expect_eq "$name recorded codec" "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name \
    -of csv=p=0 "$work/$name.rec")" h264
  djpeg -pnm -outfile "$work/$name.ppm" "$work/$name.jpg" || fail "$name: the snapshot does not decode"
  expect_eq "$name snapshot size" "$(head -c 20 "$work/$name.ppm" | tr '\n' ' ' | cut -d' ' -f1-3)" "P6 640 360"
  expect_like_clip "$name snapshot" "$work/$name.jpg"
}

if [ -n "${DISPLAY:-}" ]; then
  live_window_play ovsms-window --type ovsms --chan cam1
  grep -q 'live hik 127.0.0.1:8000 user "admin" chan "1" mode 2' "$work/sim.txt" ||
    fail "the server relayed no displayed stream: $(cat "$work/sim.txt")"
  live_window_play ova-window --type ova --chan "$device"
fi
echo "ovctl through servbridge: all checks passed"
