#!/bin/sh
# hikps_pack and dhav_pack on an H.265 source: FFmpeg reads both results as
# H.265, with every picture of the source and the same pictures.
set -eu
hikps_pack=$1 dhav_pack=$2 dhav_unpack=$3 dir=$4
. "$5"
fresh_folder "$dir"

ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v libx265 \
  -x265-params bframes=0:keyint=25:log-level=error -pix_fmt yuv420p "$dir/src.mp4"
"$hikps_pack" "$dir/src.mp4" "$dir/src.ps" >/dev/null
"$dhav_pack" "$dir/src.mp4" "$dir/src.dhav" >/dev/null
"$dhav_unpack" "$dir/src.dhav" "$dir/unpacked.ts" >/dev/null

# the DHAV frame header marks H.265 in its byte 20
expect_eq "codec byte of the first frame" "$(od -An -tu1 -j20 -N1 "$dir/src.dhav" | tr -d ' ')" 1

pictures() {
  ffmpeg -nostdin -v error -i "$1" -map 0:v:0 -f framemd5 - | grep -v '^#' | awk -F, '{print $NF}'
}
pictures "$dir/src.mp4" >"$dir/src.md5"
[ "$(wc -l <"$dir/src.md5")" -eq 50 ] || fail "the source has $(wc -l <"$dir/src.md5") pictures"
for packed in src.ps unpacked.ts; do
  expect_eq "codec of $packed" \
    "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 "$dir/$packed" | head -n 1)" hevc
  errors=$(ffmpeg -nostdin -v error -i "$dir/$packed" -f null - 2>&1)
  expect_eq "ffmpeg's complaints about $packed" "$errors" ""
  pictures "$dir/$packed" >"$dir/$packed.md5"
  cmp -s "$dir/src.md5" "$dir/$packed.md5" || fail "the pictures of $packed are not those of the source"
done
echo "both packers wrote H.265 that FFmpeg decodes to the source's 50 pictures"
