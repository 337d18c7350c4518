#!/usr/bin/env bash
# ovctl's checks on what the user gives it and on what it writes, mostly on
# the test clip through the "file" type: numbers are decimal and in range,
# times are real and in order, outputs are checked before the run, a
# recording cut short fails the run, a file that gives no channel and a login
# that gets no answer say why, a FIFO as the file does not keep ovctl from
# ending, and a run ends when its window goes away.
#
#   ovctl_checks_test.sh <ovctl> <clip.mp4> <work folder>
set -euo pipefail
. "$(dirname "$0")/../../script_lib.sh"
ovctl=$1
clip=$2
work=$3
fresh_folder "$work"

expect_in() {  # what, file, text
  grep -qF -- "$3" "$2" || fail "$1: [$3] not in [$(cat "$2")]"
}
run() {  # expected exit code, then ovctl's arguments; output in out.txt and err.txt
  local want=$1 rc=0
  shift
  "$ovctl" "$@" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
  expect_eq "exit code of ovctl $*" "$rc" "$want"
}

# numbers: decimal whatever the leading zeros, and range-checked
run 0 live --type file --chan "$clip" --frames 010
expect_in "--frames 010" "$work/out.txt" ": 10 frames ("
run 2 live --type file --chan "$clip" --seconds 9223372037
expect_in "--seconds beyond range" "$work/err.txt" "--seconds wants a whole decimal number"
run 2 live --type file --chan "$clip" --frames 0x10

# outputs are checked before the run: no summary, so no run
run 1 live --type file --chan "$clip" --frames 3 --snapshot "$work/missing/folder/x.jpg"
expect_in "unwritable snapshot" "$work/err.txt" "cannot write \"$work/missing/folder/x.jpg\": No such file or directory"
expect_eq "output of a run refused before it began" "$(cat "$work/out.txt")" ""
run 1 live --type file --chan "$clip" --frames 3 --record /dev/full
expect_in "recording to a device" "$work/err.txt" "\"/dev/full\" is not a regular file"
expect_eq "output of a run refused before it began" "$(cat "$work/out.txt")" ""
[ ! -e "$work/none.ps" ] || fail "setup"
run 0 live --type file --chan "$clip" --frames 3 --record "$work/none.ps"
[ -s "$work/none.ps" ] || fail "a recording checked beforehand was not written"

# a recording that cannot be written whole (files limited to 16 KiB) fails the run
rc=0
(trap '' XFSZ; ulimit -f 16; exec "$ovctl" live --type file --chan "$clip" --frames 60 --record "$work/short.ps") \
  >"$work/out.txt" 2>"$work/err.txt" || rc=$?
expect_eq "exit code for a recording cut short" "$rc" 1
expect_in "recording cut short" "$work/err.txt" "recording \"$work/short.ps\" is cut short"

# a file that gives no channel: the device layer's code and text, and the cause
printf 'no pictures here\n' >"$work/text.mp4"
for c in "$work/missing.mp4|No such file or directory" "$work/text.mp4|not a media file" \
  "http://127.0.0.1:9/x.mp4|only local files are played, not the \"http\" protocol"; do
  run 1 live --type file --chan "${c%%|*}" --frames 3
  expect_in "cause for ${c%%|*}" "$work/err.txt" "error -1: GetLiveChan gave no channel for \"${c%%|*}\": ${c#*|}"
done

# refused before anything is opened or sent: the exit code and what is wrong
refuse() {  # expected exit code, expected text, then ovctl's arguments
  local want=$1 text=$2
  shift 2
  run "$want" "$@"
  expect_in "ovctl $*" "$work/err.txt" "$text"
}
sms=(--addr 127.0.0.1:1 --id cam)
refuse 2 '--end is before --start' sms-find "${sms[@]}" --start "2026-01-02 00:00:00" --end "2026-01-01 00:00:00"
refuse 2 '--start wants a time' sms-find "${sms[@]}" --start "2026-02-30 00:00:00" --end "2026-03-01 00:00:00"
refuse 2 '--to is before --from' sms-playback "${sms[@]}" --from "2026-01-02 00:00:00" --to "2026-01-01 00:00:00" --window
refuse 2 '--speed wants a factor from 0.0625 to 16' sms-playback "${sms[@]}" --from "2026-01-01 00:00:00" \
  --to "2026-01-02 00:00:00" --speed 1e9 --window
refuse 1 "--record: cannot write \"$work/missing/live.ps\"" sms-live "${sms[@]}" --window --record "$work/missing/live.ps"
refuse 1 "--snapshot: cannot write \"$work/missing/live.jpg\"" sms-live "${sms[@]}" --window \
  --snapshot "$work/missing/live.jpg"
refuse 1 'login failed: error -1 (no server at 127.0.0.1:1: Connection refused)' sms-login --addr 127.0.0.1:1
refuse 1 '"localhost" is no numeric address' sms-login --addr localhost:6888
refuse 2 '--speed does not apply to --raw' playback --type file --chan x --from "2026-01-01 00:00:00" \
  --to "2026-01-01 00:01:00" --raw "$work/x.raw" --speed 2
refuse 1 'error -3002: device type "file" does not offer record channels' playback --type file --chan x \
  --from "2026-01-01 00:00:00" --to "2026-01-01 00:01:00" --raw "$work/x.raw" --seek 50
refuse 1 '--wid 0xbc614e: no such window' live --type file --chan "$clip" --wid 12345678

# A FIFO plays once; its reopen then waits for a writer that never comes.
# SIGTERM at 5 s (or the end of --seconds) must still end the run, with the
# summary. The kill 30 s later is only a hang guard.
mkfifo "$work/fifo"
for ending in "--seconds 6" "term"; do
  timeout 60 cat "$clip" >"$work/fifo" &
  writer=$!
  rc=0
  if [ "$ending" = term ]; then
    timeout --preserve-status -k 30 5 "$ovctl" live --type file --chan "$work/fifo" >"$work/out.txt" 2>"$work/err.txt" ||
      rc=$?
  else
    # shellcheck disable=SC2086
    timeout -k 30 60 "$ovctl" live --type file --chan "$work/fifo" $ending >"$work/out.txt" 2>"$work/err.txt" || rc=$?
  fi
  wait "$writer" || true
  expect_eq "exit code of a FIFO run ended by $ending" "$rc" 0
  expect_in "summary of a FIFO run ended by $ending" "$work/out.txt" "file channel \"$work/fifo\""
done
# Windows going away from outside, each on an X server of its own. A run ends
# when its window goes: the X server dies, the window's client is killed
# (xkill), or the window given with --wid is destroyed; the recording, the
# snapshot and the summary are all there. The timeouts only guard hangs.
if command -v Xvfb >/dev/null; then
  # whatever a failed check leaves running is ended with the script
  trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
  start_xvfb() {
    rm -f "$work/display.txt"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/display.txt" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 300); do [ -s "$work/display.txt" ] && break; sleep 0.1; done
    [ -s "$work/display.txt" ] || fail "Xvfb gave no display"
    export DISPLAY=:$(cat "$work/display.txt")
  }
  window_of() {  # the id of the window titled "ovctl live: $1", once it is there
    local id
    for _ in $(seq 300); do
      id=$(xwininfo -root -tree | awk -v t="\"ovctl live: $1\":" 'index($0, t) { print $1; exit }')
      [ -n "$id" ] && { echo "$id"; return; }
      sleep 0.1
    done
    fail "no window \"ovctl live: $1\" appeared"
  }
  live_in_window() {  # output name, then ovctl live's options; in the background, its process in $run
    local name=$1
    shift
    timeout -k 10 100 "$ovctl" live --type file --seconds 90 --record "$work/$name.ps" --snapshot "$work/$name.jpg" \
      "$@" >"$work/$name.out" 2>"$work/$name.err" &
    run=$!
  }
  recording() {  # output name: returns once the run records, so that there is something to find afterwards
    for _ in $(seq 300); do [ -s "$work/$1.ps" ] && return; sleep 0.1; done
    fail "the run $1 records nothing: $(cat "$work/$1.err")"
  }
  expect_ended() {  # what, output name: the run ended by itself with everything written
    local rc=0
    wait "$run" || rc=$?
    expect_eq "exit code after $1" "$rc" 0
    expect_in "summary after $1" "$work/$2.out" "file channel \"$clip\""
    expect_in "recording after $1" "$work/$2.out" "recording: $work/$2.ps"
    expect_in "snapshot after $1" "$work/$2.out" "snapshot: $work/$2.jpg"
  }

  start_xvfb
  live_in_window lost --chan "$clip" --window
  recording lost
  kill -KILL $xvfb
  wait $xvfb || true
  expect_ended "the X server died" lost

  start_xvfb
  live_in_window killed --chan "$clip" --window
  recording killed
  xkill -id "$(window_of "$clip")" >/dev/null
  expect_ended "xkill" killed
  expect_in "the note after xkill" "$work/killed.err" "is gone"

  # a window of another client, given with --wid, goes when that client ends
  cp "$clip" "$work/owner.mp4"
  timeout -k 10 100 "$ovctl" live --type file --chan "$work/owner.mp4" --seconds 90 --window >"$work/owner.out" 2>&1 &
  owner=$!
  wid=$(window_of "$work/owner.mp4")
  live_in_window given --chan "$clip" --wid "$wid"
  recording given
  kill -TERM "$owner"
  wait "$owner" || true
  expect_ended "its --wid window was destroyed" given
  kill -KILL $xvfb
  wait $xvfb || true
fi
echo "ovctl checks: all passed"
