#!/usr/bin/env bash
# ovctl live's checks on what the user gives it and on what it writes, on the
# test clip through the "file" type: numbers are decimal and in range, outputs
# are checked before the run, a recording cut short fails the run, a file that
# gives no channel says why, and a FIFO as the file does not keep ovctl from
# ending.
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
# The X server dies during a run with a window: the window fails, the rest
# goes on, and the recording, the snapshot and the summary are all there.
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/display.txt" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display.txt" ] && break; sleep 0.1; done
  [ -s "$work/display.txt" ] || fail "Xvfb gave no display"
  rc=0
  DISPLAY=:$(cat "$work/display.txt") timeout -k 30 60 "$ovctl" live --type file --chan "$clip" --seconds 3 --window \
    --record "$work/lost.ps" --snapshot "$work/lost.jpg" >"$work/out.txt" 2>"$work/err.txt" &
  run=$!
  sleep 1
  kill -KILL $xvfb
  wait $xvfb || true
  wait $run || rc=$?
  expect_eq "exit code of a run that lost its X server" "$rc" 0
  expect_in "summary after the X server died" "$work/out.txt" "file channel \"$clip\""
  expect_in "recording after the X server died" "$work/out.txt" "recording: $work/lost.ps"
  expect_in "snapshot after the X server died" "$work/out.txt" "snapshot: $work/lost.jpg"
fi
echo "ovctl checks: all passed"
