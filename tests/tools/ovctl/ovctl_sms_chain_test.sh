#!/usr/bin/env bash
# The whole chain on one machine: the simulated recorder of the example
# recorder file (OV_HIKSIM_FILE, the packed test clip in real time) and a
# "file" channel behind smssim, watched through the client library by ovctl.
# Checked by tools we did not write: ffprobe reads every frame ovctl counted,
# and the bytes are the device's own, as ovctl reads them from the device
# directly. A stream shown in a window holds one connection to the server.
# Then a restart of the server while a stream runs: the stream comes back by
# itself and ovctl counts one re-connection.
#
#   ovctl_sms_chain_test.sh <ovctl> <smssim> <clip.mp4> <work folder>
set -euo pipefail
. "$(dirname "$0")/../../script_lib.sh"
ovctl=$1
smssim=$2
clip=$3
work=$4
fresh_folder "$work"

# a restart leaves the port closed for 1.5 s: the gap is one a watcher sees
start_smssim "$smssim" "$work/smssim.txt" --quiet --restart-pause 1500 \
  --channel "cam1=hik,127.0.0.1:8000,admin,12345,1" --channel "clip=file,,,,$clip"
login=(--addr "$sim_addr" --password 12345)
recorder=(--dev-type hik --dev-addr 127.0.0.1:8000 --dev-user admin --dev-pass 12345 --chan 1)

frames_of() {  # ovctl's summary line -> the frames it counted
  sed -n 's/^\([0-9]*\) frames, .*/\1/p' "$1"
}
pictures_in() {  # format, file
  ffprobe -v error -f "$1" -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$2"
}
# the relayed file is the start of what the device gave
expect_prefix() {  # what, relayed file, device's file
  local size
  size=$(stat -c %s "$2")
  [ "$size" -gt 0 ] || fail "$1: nothing relayed"
  [ "$size" -le "$(stat -c %s "$3")" ] || fail "$1: relayed $size bytes, more than the device's $(stat -c %s "$3")"
  cmp -n "$size" "$2" "$3" >/dev/null || fail "$1: the relayed bytes differ from the device's ($(cmp -n "$size" "$2" "$3" || true))"
}

# --- H.264 frames of the recorder (stream mode 0)
"$ovctl" live --type hik --addr 127.0.0.1 --user admin --pass 12345 --chan 1 --h264 --frames 150 \
  --raw "$work/device.h264" >"$work/device.txt" 2>&1 || fail "ovctl live: $(cat "$work/device.txt")"
"$ovctl" sms-live "${login[@]}" "${recorder[@]}" --mode 0 --raw "$work/relayed.h264" --seconds 3 \
  >"$work/relayed.txt" 2>&1 || fail "sms-live mode 0: $(cat "$work/relayed.txt")"
frames=$(frames_of "$work/relayed.txt")
[ -n "$frames" ] && [ "$frames" -ge 50 ] || fail "sms-live mode 0 got too few frames: $(cat "$work/relayed.txt")"
expect_eq "pictures ffprobe reads in the relayed H.264" "$(pictures_in h264 "$work/relayed.h264")" "$frames"
expect_prefix "H.264 of the recorder" "$work/relayed.h264" "$work/device.h264"

# --- a "file" channel by the server's id
"$ovctl" live --type file --chan "$clip" --frames 100 --raw "$work/file_device.h264" >"$work/file_device.txt" 2>&1 ||
  fail "ovctl live file: $(cat "$work/file_device.txt")"
"$ovctl" sms-live "${login[@]}" --id clip --raw "$work/file_relayed.h264" --seconds 2 >"$work/file_relayed.txt" 2>&1 ||
  fail "sms-live --id clip: $(cat "$work/file_relayed.txt")"
frames=$(frames_of "$work/file_relayed.txt")
[ -n "$frames" ] && [ "$frames" -ge 25 ] || fail "sms-live --id clip got too few frames: $(cat "$work/file_relayed.txt")"
expect_eq "pictures ffprobe reads in the relayed file channel" "$(pictures_in h264 "$work/file_relayed.h264")" "$frames"
expect_prefix "H.264 of the file channel" "$work/file_relayed.h264" "$work/file_device.h264"

# --- the recorder's own stream (stream mode 2): its header first, then the
# program stream FFmpeg reads
"$ovctl" live --type hik --addr 127.0.0.1 --user admin --pass 12345 --chan 1 --seconds 4 \
  --raw "$work/device.ps" >"$work/device_ps.txt" 2>&1 || fail "ovctl live plain: $(cat "$work/device_ps.txt")"
"$ovctl" sms-live "${login[@]}" "${recorder[@]}" --mode 2 --raw "$work/relayed.ps" --seconds 2 \
  >"$work/relayed_ps.txt" 2>&1 || fail "sms-live mode 2: $(cat "$work/relayed_ps.txt")"
expect_eq "the relayed stream's first bytes" "$(head -c 4 "$work/relayed.ps")" "IMKH"
# the recorder's own stream comes in blocks cut anywhere, counted as such
grep -q "^[0-9]* blocks, " "$work/relayed_ps.txt" || fail "sms-live mode 2: $(cat "$work/relayed_ps.txt")"
expect_prefix "the recorder's own stream" "$work/relayed.ps" "$work/device.ps"
pictures=$(pictures_in mpeg "$work/relayed.ps")
[ "$pictures" -ge 25 ] || fail "ffprobe reads only $pictures pictures in the relayed program stream"

# --- a stream shown in a window comes over one connection: the login's is
# closed once the stream runs, and no second stream is opened to count frames
if [ -n "${DISPLAY:-}" ]; then
  port=${sim_addr##*:}
  "$ovctl" sms-live "${login[@]}" --id clip --window --record "$work/shown.ps" --seconds 60 >"$work/shown.txt" 2>&1 &
  watcher=$!
  connections=
  for _ in $(seq 1 300); do
    if [ -s "$work/shown.ps" ]; then
      connections=$(ss -Htnp state established "( dport = :$port )" | grep -c "pid=$watcher," || true)
      [ "$connections" = 1 ] && break
    fi
    sleep 0.1
  done
  kill -INT "$watcher"
  wait "$watcher" || fail "sms-live --window: $(cat "$work/shown.txt")"
  expect_eq "connections of sms-live --window to the server" "$connections" 1
  grep -q "^[0-9]* bytes received, 0 re-connection(s)$" "$work/shown.txt" || fail "sms-live --window: $(cat "$work/shown.txt")"
  grep -q "recording: $work/shown.ps" "$work/shown.txt" || fail "sms-live --window: $(cat "$work/shown.txt")"
fi

# --- a playback of a range ends at the range's end by itself (--seconds only
# guards a hang)
if [ -n "${DISPLAY:-}" ]; then
  "$ovctl" sms-playback "${login[@]}" "${recorder[@]}" --window --from "2024-05-01 10:00:00" \
    --to "2024-05-01 10:00:04" --seconds 120 >"$work/playback.txt" 2>&1 || fail "sms-playback: $(cat "$work/playback.txt")"
  expect_eq "sms-playback of a range" "$(cat "$work/playback.txt")" "played up to 2024-05-01 10:00:03, the end"
fi

# --- a restart of the server while a stream runs
"$ovctl" sms-live "${login[@]}" --id cam1 --raw "$work/restart.h264" --seconds 12 >"$work/restart.txt" 2>&1 &
watcher=$!
for _ in $(seq 1 100); do
  [ -s "$work/restart.h264" ] && break
  sleep 0.1
done
sleep 1
kill -HUP "$sim_pid"
wait "$watcher" || fail "sms-live across a restart: $(cat "$work/restart.txt")"
summary=$(tail -n 1 "$work/restart.txt")
[[ "$summary" == *", 1 re-connection(s)" ]] || fail "sms-live across a restart: $summary"
frames=$(frames_of "$work/restart.txt")
# 12 s at 25 a second, less the seconds without the server (its pause, then
# up to a heartbeat and a login on a loaded machine): at least 3 s of pictures
[ "$frames" -ge 75 ] || fail "too few frames across a restart: $summary"

echo "the chain recorder -> smssim -> client -> ovctl: all checks passed"
