#!/usr/bin/env bash
# ovctl with --type dahua against the simulated recorder of the example
# recorder file (OV_DHSIM_FILE), whose channels keep the packed test clip
# (4 s, 25 pictures a second) as a recording from 10:00:00 to 10:10:00,
# looping, and again from 11:00:00 to 11:00:30; the simulation's calls are
# followed through its journal (OV_DHSIM_JOURNAL).
#
# Checked by tools we did not write: ffprobe reads each download (handed over
# by dhav_unpack with its frames' clock) with its range's duration, and FFmpeg
# decodes from one pass the very pictures it decodes from the source clip.
#
#   ovctl_dahua_test.sh <ovctl> <dhav_unpack> <clip.mp4> <clip.dhav> <work folder>
set -euo pipefail
. "$(dirname "$0")/../../script_lib.sh"
ovctl=$1
unpack=$2
clip=$3
packed=$4
work=$5
fresh_folder "$work"
export OV_DHSIM_JOURNAL="$work/journal.txt"

device=(--type dahua --addr 127.0.0.1 --user admin --pass admin123)

# the journal lines the last command added
journal_of() {
  cat "$OV_DHSIM_JOURNAL" 2>/dev/null || true
  rm -f "$OV_DHSIM_JOURNAL"
}
expect_in() {  # text, needle, what
  case "$1" in
    *"$2"*) ;;
    *) fail "$3: no \"$2\" in: $1" ;;
  esac
}

# --- find: searched in windows of 8 hours
"$ovctl" find "${device[@]}" --chan 2 --from "2024-05-01 00:00:00" --to "2024-05-01 20:00:00" >"$work/find.txt"
expect_eq "recordings found" "$(grep -c ' bytes$' "$work/find.txt")" 2
grep -q "^2024-05-01 10:00:00  2024-05-01 10:10:00 " "$work/find.txt" || fail "find: $(cat "$work/find.txt")"
grep -q "^2024-05-01 11:00:00  2024-05-01 11:00:30 " "$work/find.txt" || fail "find: $(cat "$work/find.txt")"
expect_eq "last line" "$(tail -n 1 "$work/find.txt")" "2 recordings"
j=$(journal_of)
expect_eq "searches" "$(grep -c '^CLIENT_FindFile(' <<<"$j")" 3
expect_in "$j" '2, 0, NULL, "2024-05-01 00:00:00", "2024-05-01 08:00:00", 1, 10000) -> ' "first window"
expect_in "$j" '2, 0, NULL, "2024-05-01 08:00:00", "2024-05-01 16:00:00", 1, 10000) -> ' "second window"
expect_in "$j" '2, 0, NULL, "2024-05-01 16:00:00", "2024-05-01 20:00:00", 1, 10000) -> ' "third window"
expect_in "$j" "CLIENT_FindNextFile(" "records read"

# --- download
expect_duration() {  # file, seconds: within one picture interval (40 ms)
  local d
  "$unpack" "$1" "$1.ts" >/dev/null || fail "$1 is not whole DHAV frames"
  d=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$1.ts")
  awk -v d="$d" -v want="$2" 'BEGIN { exit !(d > want - 0.041 && d < want + 0.041) }' ||
    fail "$1 lasts $d s, want $2 s"
}
pictures() {  # the MD5 of every decoded picture, in order
  ffmpeg -v error -i "$1" -map 0:v:0 -fps_mode passthrough -f framemd5 - | grep -v '^#' | awk -F', *' '{ print $NF }'
}

"$ovctl" download "${device[@]}" --chan 2 --from "2024-05-01 10:00:00" --to "2024-05-01 10:00:04" \
  --out "$work/pass.dhav" >"$work/download.txt" || fail "download: $(cat "$work/download.txt")"
grep -q "^downloaded " "$work/download.txt" || fail "download: $(cat "$work/download.txt")"
# one pass of the recording is the recorder's stream file, byte for byte
cmp "$work/pass.dhav" "$packed" || fail "one pass differs from the recorder's stream file"
expect_duration "$work/pass.dhav" 4
pictures "$clip" >"$work/clip.md5"
pictures "$work/pass.dhav.ts" >"$work/pass.md5"
expect_eq "pictures of the source clip" "$(wc -l <"$work/clip.md5")" 100
cmp "$work/clip.md5" "$work/pass.md5" || fail "the downloaded pictures differ from the clip's"

# a range across passes of the clip that starts between key frames (one every
# 2 s): it begins at the key frame before, so it lasts 7 s and holds the
# device's bytes from there (what a playback from there sends)
"$ovctl" download "${device[@]}" --chan 2 --from "2024-05-01 10:00:03" --to "2024-05-01 10:00:09" \
  --out "$work/part.dhav" >/dev/null
expect_duration "$work/part.dhav" 7
"$ovctl" playback "${device[@]}" --chan 2 --from "2024-05-01 10:00:02" --to "2024-05-01 10:00:09" \
  --raw "$work/part.played" >"$work/played.txt" || fail "playback --raw: $(cat "$work/played.txt")"
cmp "$work/part.dhav" "$work/part.played" || fail "the download differs from the recorder's bytes of the range"
j=$(journal_of)
expect_eq "fast steps of a record channel" "$(grep -c '^CLIENT_FastPlayBack(' <<<"$j")" 4
expect_in "$j" "CLIENT_GetDownloadPos(" "download position"

# --- playback into a window: seek to half of ten minutes, twice the speed
if [ -n "${DISPLAY:-}" ]; then
  "$ovctl" playback "${device[@]}" --chan 2 --from "2024-05-01 10:00:00" --to "2024-05-01 10:10:00" \
    --window --seek 50 --speed 2 --seconds 2 >"$work/window.txt" || fail "playback: $(cat "$work/window.txt")"
  grep -q "on screen 2024-05-01 10:05:0[0-9], position 5[0-1] %, speed 2x" "$work/window.txt" ||
    fail "playback: $(cat "$work/window.txt")"
  j=$(journal_of)
  expect_in "$j" "CLIENT_SeekPlayBack(" "seek"
  expect_in "$j" ", 300, -1) -> 1" "seek by seconds"
  expect_in "$j" "CLIENT_FastPlayBack(" "speed step"
  expect_in "$j" "CLIENT_GetPlayBackOsdTime(" "shown time"
fi

# --- head, clock, channels, overlay, record plan, talk
"$ovctl" ptz "${device[@]}" --chan 1 --cmd right --speed 3 --for 0 >"$work/ptz.txt" || fail "ptz: $(cat "$work/ptz.txt")"
j=$(journal_of)
expect_in "$j" ", 1, 3, 0, 3) -> 1" "head turns right at speed 3"
expect_in "$j" ", 1, 3, 1, 0) -> 1" "and stops"
"$ovctl" ptz "${device[@]}" --chan 1 --preset set 4 >/dev/null
"$ovctl" ptz "${device[@]}" --chan 1 --preset goto 4 >/dev/null
j=$(journal_of)
expect_in "$j" ", 1, 11, 0, 4) -> 1" "preset set"
# (the heads live in the process, so another ovctl finds no preset 4)
expect_in "$j" ", 1, 10, 0, 4) -> " "preset goto"

"$ovctl" set-time "${device[@]}" >"$work/time.txt" || fail "set-time: $(cat "$work/time.txt")"
expect_in "$(journal_of)" "CLIENT_SetDevConfig(" "clock"
"$ovctl" chans "${device[@]}" >"$work/chans.txt" || fail "chans: $(cat "$work/chans.txt")"
expect_eq "channels" "$(grep -c . "$work/chans.txt")" 5
journal_of >/dev/null

"$ovctl" osd set "${device[@]}" --chan 2 --name "门口" >"$work/osd.txt" || fail "osd set: $(cat "$work/osd.txt")"
"$ovctl" osd get "${device[@]}" --chan 2 >"$work/osd.txt" || fail "osd get: $(cat "$work/osd.txt")"
# (the configuration lives in the process: another ovctl reads the channel's first name)
grep -q 'name "CH02" shown 1 at (0, 0)' "$work/osd.txt" || fail "osd: $(cat "$work/osd.txt")"
j=$(journal_of)
expect_in "$j" ", 3, 2, record, 340, returned, 500) -> 1" "overlay read with its record size"
expect_in "$j" ", 3, 2, record, 340, 500) -> 1" "overlay written with its record size"

"$ovctl" plan set "${device[@]}" --chan 1 --day 2 --periods "08:00-12:00,13:30-18:00" >"$work/plan.txt" ||
  fail "plan set: $(cat "$work/plan.txt")"
"$ovctl" plan get "${device[@]}" --chan 1 >"$work/plan.txt" || fail "plan get: $(cat "$work/plan.txt")"
grep -q "00:00:00-23:59:59" "$work/plan.txt" || fail "plan: $(cat "$work/plan.txt")"
j=$(journal_of)
expect_in "$j" ", 5, 1, record, 1184, returned, 500) -> 1" "plan read with its record size"
expect_in "$j" ", 5, 1, record, 1184, 500) -> 1" "plan written with its record size"

"$ovctl" talk "${device[@]}" --chan 1 --seconds 0 >"$work/talk.txt" || fail "talk: $(cat "$work/talk.txt")"
j=$(journal_of)
expect_in "$j" "CLIENT_StartTalk(" "talk"
expect_in "$j" "CLIENT_StopTalk(" "talk ends"

# --- failures
set +e
"$ovctl" download "${device[@]}" --chan 2 --from "2024-05-01 10:20:00" --to "2024-05-01 10:30:00" \
  --out "$work/none.dhav" >/dev/null 2>&1
rc_none=$?
"$ovctl" find "${device[@]}" --chan 2 --from "2024-02-30 10:00:00" --to "2024-05-01 10:30:00" >/dev/null 2>&1
rc_date=$?
set -e
[ "$rc_none" -ne 0 ] || fail "a download of nothing ended with status 0"
expect_eq "an impossible date" "$rc_date" 2
echo "dahua find, download, playback, ptz, set-time, chans, osd, plan, talk: ok"
