#!/usr/bin/env bash
# ovctl against GStreamer's RTSP server with a digest login: the type is
# listed, a live run shows the camera (with a display), records and captures
# it, and a wrong password ends the run with the server's 401 and what to check.
#
#   rtspbridge_ovctl_test.sh <ovctl> <python> <rtsp_server.py> <sources folder> <work folder>
set -euo pipefail
. "$(dirname "$0")/../../script_lib.sh"
ovctl=$1
python=$2
server=$3
sources=$4
work=$5
fresh_folder "$work"

"$python" "$server" --port 0 --auth digest --user viewer --password 'se cret' \
  --mount "cam1=$sources/inband.mp4" >"$work/server.txt" 2>&1 </dev/null &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 600); do
  grep -q "^PORT " "$work/server.txt" && break
  kill -0 "$server_pid" 2>/dev/null || fail "the server ended: $(cat "$work/server.txt")"
  sleep 0.1
done
port=$(sed -n 's/^PORT //p' "$work/server.txt")
[ -n "$port" ] || fail "the server did not start: $(cat "$work/server.txt")"
camera=(--type rtsp --addr "127.0.0.1:$port" --user viewer --chan cam1)

"$ovctl" types >"$work/types.txt" || fail "types"
grep -qx "  rtsp" "$work/types.txt" || fail "types: $(cat "$work/types.txt")"

show=()
if [ -n "${DISPLAY:-}" ]; then
  show=(--window)
fi
"$ovctl" live "${camera[@]}" --pass 'se cret' --frames 50 "${show[@]}" \
  --record "$work/live.ps" --snapshot "$work/live.jpg" >"$work/live.txt" || fail "live: $(cat "$work/live.txt")"
grep -q '^rtsp channel "cam1" through GetLiveChan: 50 frames (2 key)' "$work/live.txt" ||
  fail "live: $(cat "$work/live.txt")"
expect_eq "recorded pictures" "$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=codec_name,nb_read_frames -of csv=p=0 "$work/live.ps")" h264,50
expect_eq "snapshot" "$(ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 \
  "$work/live.jpg")" mjpeg,320,240

rc=0
"$ovctl" live "${camera[@]}" --pass wrong --frames 5 >/dev/null 2>"$work/refused.txt" || rc=$?
[ "$rc" = 1 ] || fail "a wrong password gave exit status $rc"
grep -q "401 Unauthorized.*check the user name and password" "$work/refused.txt" ||
  fail "refused: $(cat "$work/refused.txt")"
