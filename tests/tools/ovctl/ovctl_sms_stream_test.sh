#!/usr/bin/env bash
# ovctl sms-live and sms-playback against the client tests' fake relay, which
# sends 2000-byte frames of a stream type nobody decodes: the raw file holds
# exactly the blocks counted, a window without a decoder gives no snapshot and
# no recording, and a playback shows the start of its range until a decoder
# plays it.
#
#   ovctl_sms_stream_test.sh <ovctl> <fake relay> <work folder>
set -euo pipefail
. "$(dirname "$0")/../../script_lib.sh"
ovctl=$1
relay=$2
work=$3
fresh_folder "$work"

start_smssim "$relay" "$work/relay.txt"
login=(--addr "$sim_addr" --password 12345)

"$ovctl" sms-live "${login[@]}" --id cam-1 --raw "$work/cam.raw" --seconds 2 >"$work/live.txt" ||
  fail "sms-live: $(cat "$work/live.txt")"
# a stream of another type than H.264 comes in blocks, not frames
blocks=$(sed -n 's/^\([0-9]*\) blocks, .*/\1/p' "$work/live.txt")
[ -n "$blocks" ] && [ "$blocks" -gt 0 ] || fail "sms-live counted no blocks: $(cat "$work/live.txt")"
expect_eq "raw file size" "$(stat -c %s "$work/cam.raw")" "$((blocks * 2000))"

if "$ovctl" sms-live "${login[@]}" --id cam-1 --snapshot "$work/never.jpg" --seconds 1 >"$work/usage.txt" 2>&1; then
  fail "--snapshot without a window was accepted"
fi

if [ -n "${DISPLAY:-}" ]; then
  if "$ovctl" sms-live "${login[@]}" --dev-type hik --dev-addr 10.0.0.1 --chan 1 --window \
    --snapshot "$work/shot.jpg" --record "$work/shown.rec" --seconds 1 >"$work/shown.txt" 2>&1; then
    fail "a snapshot without a decoder succeeded: $(cat "$work/shown.txt")"
  fi
  grep -q "no picture to capture into \"$work/shot.jpg\"" "$work/shown.txt" ||
    fail "sms-live --window: $(cat "$work/shown.txt")"
  grep -q "nothing recorded into \"$work/shown.rec\": the shown stream never got a decoder" "$work/shown.txt" ||
    fail "sms-live --window: $(cat "$work/shown.txt")"
  "$ovctl" sms-playback "${login[@]}" --id cam-1 --window --from "2026-01-02 03:04:05" \
    --to "2026-01-02 04:00:00" --speed 2 --seconds 1 >"$work/playback.txt" || fail "sms-playback"
  grep -qx "played up to 2026-01-02 03:04:05" "$work/playback.txt" || fail "sms-playback: $(cat "$work/playback.txt")"
fi
echo "ovctl sms-live and sms-playback: all checks passed"
