#!/usr/bin/env bash
# ovctl find, download and playback against the simulated recorder of the example
# recorder file (OV_HIKSIM_FILE), whose channels keep the packed test clip
# (4 s, 25 pictures a second) as a recording from 10:00:00 to 10:10:00,
# looping, and again from 11:00:00 to 11:00:30. Checked by tools we did not
# write: ffprobe reads each download with its range's duration (within a
# picture's interval), and FFmpeg decodes from one pass the very pictures it
# decodes from the source clip.
#
#   ovctl_record_hik_test.sh <ovctl> <clip.mp4> <clip.ps> <work folder>
set -euo pipefail
. "$(dirname "$0")/../../script_lib.sh"
ovctl=$1
clip=$2
packed=$3
work=$4
fresh_folder "$work"

device=(--type hik --addr 127.0.0.1 --user admin --pass 12345 --chan 2)

# --- find
"$ovctl" find "${device[@]}" --from "2024-05-01 09:00:00" --to "2024-05-01 12:00:00" >"$work/find.txt"
expect_eq "recordings found" "$(grep -c ' bytes$' "$work/find.txt")" 2
grep -q "^2024-05-01 10:00:00  2024-05-01 10:10:00 " "$work/find.txt" || fail "find: $(cat "$work/find.txt")"
grep -q "^2024-05-01 11:00:00  2024-05-01 11:00:30 " "$work/find.txt" || fail "find: $(cat "$work/find.txt")"
expect_eq "last line" "$(tail -n 1 "$work/find.txt")" "2 recordings"
"$ovctl" find "${device[@]}" --from "2024-05-01 10:20:00" --to "2024-05-01 10:30:00" >"$work/none.txt"
expect_eq "an empty range" "$(cat "$work/none.txt")" "0 recordings"

# --- download
duration() {
  ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"
}
# within one picture interval (40 ms) of the range's length
expect_duration() {  # file, seconds
  local d
  d=$(duration "$1")
  awk -v d="$d" -v want="$2" 'BEGIN { exit !(d > want - 0.041 && d < want + 0.041) }' ||
    fail "$1 lasts $d s, want $2 s"
}
pictures() {  # the MD5 of every decoded picture, in order (none dropped or repeated for timing)
  ffmpeg -v error -i "$1" -map 0:v:0 -fps_mode passthrough -f framemd5 - | grep -v '^#' | awk -F', *' '{ print $NF }'
}

"$ovctl" download "${device[@]}" --from "2024-05-01 10:00:00" --to "2024-05-01 10:00:04" \
  --out "$work/pass.ps" >"$work/download.txt" || fail "download: $(cat "$work/download.txt")"
grep -q "^downloaded " "$work/download.txt" || fail "download: $(cat "$work/download.txt")"
# one pass of the recording is the recorder's stream file, byte for byte
cmp "$work/pass.ps" "$packed" || fail "one pass differs from the recorder's stream file"
expect_duration "$work/pass.ps" 4
pictures "$clip" >"$work/clip.md5"
pictures "$work/pass.ps" >"$work/pass.md5"
expect_eq "pictures of the source clip" "$(wc -l <"$work/clip.md5")" 100
cmp "$work/clip.md5" "$work/pass.md5" || fail "the downloaded pictures differ from the clip's"

# a range that starts between key pictures (one every 2 s) begins at the one before
"$ovctl" download "${device[@]}" --from "2024-05-01 10:00:01" --to "2024-05-01 10:00:03" \
  --out "$work/part.ps" >/dev/null
expect_duration "$work/part.ps" 3

# --- playback: the recorder's stream of a range to a file, then into a window
"$ovctl" playback "${device[@]}" --from "2024-05-01 10:00:00" --to "2024-05-01 10:00:04" \
  --raw "$work/played.ps" >"$work/played.txt" || fail "playback --raw: $(cat "$work/played.txt")"
cmp "$work/played.ps" "$packed" || fail "the played range differs from the recorder's stream file"
if [ -n "${DISPLAY:-}" ]; then
  "$ovctl" playback "${device[@]}" --from "2024-05-01 10:00:00" --to "2024-05-01 10:10:00" \
    --window --seek 50 --speed 2 --seconds 2 >"$work/window.txt" || fail "playback: $(cat "$work/window.txt")"
  grep -q "on screen 2024-05-01 10:05:0[0-9], position 50 %, speed 2x" "$work/window.txt" ||
    fail "playback: $(cat "$work/window.txt")"
fi

# without a window the range is played too, and ends at its end (not at the
# position the whole seconds on screen give)
"$ovctl" playback "${device[@]}" --from "2024-05-01 10:00:00" --to "2024-05-01 10:00:04" >"$work/unshown.txt" ||
  fail "playback without a window: $(cat "$work/unshown.txt")"
grep -q "on screen 2024-05-01 10:00:03, the range's last second, the end, speed 1x$" "$work/unshown.txt" ||
  fail "playback without a window: $(cat "$work/unshown.txt")"

# --raw honours --seek (the range starts that much later): the bytes of the
# later part, as a download of it has them
"$ovctl" download "${device[@]}" --from "2024-05-01 10:00:02" --to "2024-05-01 10:00:04" \
  --out "$work/second_half.ps" >/dev/null
"$ovctl" playback "${device[@]}" --from "2024-05-01 10:00:00" --to "2024-05-01 10:00:04" --seek 50 \
  --raw "$work/seeked.ps" >"$work/seeked.txt" || fail "playback --raw --seek: $(cat "$work/seeked.txt")"
cmp "$work/seeked.ps" "$work/second_half.ps" || fail "playback --raw --seek 50 is not the range's second half"
# and a range not written to its end is no success
for ending in "--seconds 1" term; do
  rc=0
  rm -f "$work/cut.ps"
  if [ "$ending" = term ]; then
    "$ovctl" playback "${device[@]}" --from "2024-05-01 10:00:00" --to "2024-05-01 10:10:00" \
      --raw "$work/cut.ps" >"$work/cut.txt" 2>&1 &
    run=$!
    for _ in $(seq 300); do [ -s "$work/cut.ps" ] && break; sleep 0.1; done
    kill -TERM $run
    wait $run || rc=$?
  else
    # shellcheck disable=SC2086
    "$ovctl" playback "${device[@]}" --from "2024-05-01 10:00:00" --to "2024-05-01 10:10:00" \
      --raw "$work/cut.ps" $ending >"$work/cut.txt" 2>&1 || rc=$?
  fi
  expect_eq "exit code of playback --raw ended by $ending" "$rc" 1
  grep -q "is incomplete" "$work/cut.txt" || fail "playback --raw ended by $ending: $(cat "$work/cut.txt")"
done

# --- failures: exit status 0 only at 100 %
set +e
"$ovctl" download "${device[@]}" --from "2024-05-01 10:00:00" --to "2024-05-01 10:00:04" \
  --out /dev/full >/dev/null 2>"$work/full.txt"
rc=$?
"$ovctl" download "${device[@]}" --from "2024-05-01 10:20:00" --to "2024-05-01 10:30:00" \
  --out "$work/none.ps" >/dev/null 2>&1
rc_none=$?
"$ovctl" find "${device[@]}" --from "2024-02-30 10:00:00" --to "2024-05-01 10:30:00" >/dev/null 2>&1
rc_date=$?
set -e
[ "$rc" -ne 0 ] || fail "a download into a full disk ended with status 0"
# a refused login reads the same in every command: the device layer's code and text
refused=(--type hik --addr 127.0.0.1 --user admin --pass wrong --chan 2)
"$ovctl" live "${refused[@]}" --seconds 1 2>"$work/live_refused.txt" >/dev/null && fail "live with a wrong password"
"$ovctl" find "${refused[@]}" --from "2024-05-01 09:00:00" --to "2024-05-01 12:00:00" 2>"$work/find_refused.txt" \
  >/dev/null && fail "find with a wrong password"
expect_eq "find's refusal against live's" "$(sed 's/^ovctl find: //' "$work/find_refused.txt")" \
  "$(sed 's/^ovctl live: //' "$work/live_refused.txt")"
grep -q "^ovctl live: error -1: .*用户名密码错误" "$work/live_refused.txt" || fail "live: $(cat "$work/live_refused.txt")"
grep -q "broke off" "$work/full.txt" || fail "full disk: $(cat "$work/full.txt")"
[ "$rc_none" -ne 0 ] || fail "a download of nothing ended with status 0"
expect_eq "an impossible date" "$rc_date" 2
echo "find, download and playback: ok"
