# ovctl on the Hikvision decoders and file playback, against the simulated
# recorder (OV_HIKSIM_FILE comes from the test) and the clip it sends
# (clip.ps, the fixture "hik_clip"), checked with ffprobe and ffmpeg:
#   - `types` names "hik" for stream type 1, live and playback;
#   - `live --type hik --record` writes exactly the blocks that arrived, header
#     first, and FFmpeg reads the pictures in it; `--snapshot` is a JPEG of the
#     clip's size;
#   - `play-file` reports the file time FFmpeg gives (within 1 s), plays until
#     the player says the file has ended, captures, plays the recording made
#     above and a damaged copy of the clip;
#   - its refusals and mistakes: exit codes and messages with their causes.
#   cmake -DOVCTL=... -DOUT_DIR=... -P ovctl_hik_decoders.cmake

include(${CMAKE_CURRENT_LIST_DIR}/ovctl_script_lib.cmake)

set(clip ${OUT_DIR}/clip.ps)
set(rec ${OUT_DIR}/ovctl_hik_rec.mp4)
set(raw ${OUT_DIR}/ovctl_hik_raw.bin)
set(snap ${OUT_DIR}/ovctl_hik_live.jpg)
set(file_snap ${OUT_DIR}/ovctl_hik_file.jpg)
file(REMOVE ${rec} ${raw} ${snap} ${file_snap})

run_ovctl(0 out types)
expect_match("${out}" "1 Hikvision device stream +hik / hik" "ovctl types")

ovctl_record_live(hik 12345 1 ${rec} ${raw} --snapshot ${snap})
# the recording stops inside a block, so FFmpeg may find its last picture torn
probe(pictures -count_frames -select_streams v:0 -show_entries stream=codec_name,nb_read_frames -of csv=p=0 ${rec})
expect_match("${pictures}" "^h264,[0-9]+$" "ffprobe of the recording")
string(REGEX REPLACE "^h264," "" pictures "${pictures}")
if(pictures LESS 25)
  message(FATAL_ERROR "the 2 s recording holds only ${pictures} pictures")
endif()
execute_process(COMMAND ffmpeg -nostdin -hide_banner -v error -i ${rec} -f null - RESULT_VARIABLE rc
                OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ffmpeg does not play the recording")
endif()
probe(size -show_entries stream=codec_name,width,height -of csv=p=0 ${snap})
expect_match("${size}" "^mjpeg,640,360$" "ffprobe of the live snapshot")

probe(duration -show_entries format=duration -of csv=p=0 ${clip})
ovctl_play_file_to_end(hik ${clip} "${duration}" ${file_snap} seconds)
probe(size -show_entries stream=codec_name,width,height -of csv=p=0 ${file_snap})
expect_match("${size}" "^mjpeg,640,360$" "ffprobe of the file snapshot")

run_ovctl(0 out play-file --type hik ${rec} --speed 4 --seek 50)
expect_match("${out}" "played from [0-9.]+ % to 100\\.0 % .* at speed 4x, the end" "play-file of the recording")
ovctl_play_file_damaged(hik ${clip} ${OUT_DIR}/ovctl_hik_damaged)

ovctl_play_file_refusals(hik ${OUT_DIR}/ovctl_hik_refusals ${CMAKE_CURRENT_LIST_DIR}/../../data/clip.mp4)
run_ovctl(1 out play-file --type file ${clip} --seconds 1)
expect_in("${out}" "error -3002: device type \"file\" does not offer local file playback" "play-file with type file")
run_ovctl(2 out play-file --type hik ${clip} --speed 100)
run_ovctl(2 out play-file --type hik --seconds 1)
message(STATUS "recording ${pictures} pictures; clip ${duration} s, play-file ${seconds} s")
