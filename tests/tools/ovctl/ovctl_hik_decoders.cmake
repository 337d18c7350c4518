# ovctl on the Hikvision decoders and file playback, against the simulated
# recorder (OV_HIKSIM_FILE comes from the test) and the clip it sends
# (clip.ps, the fixture "hik_clip"), checked with ffprobe and ffmpeg:
#   - `types` names "hik" for stream type 1, live and playback;
#   - `live --type hik --record` writes exactly the blocks that arrived, header
#     first, and FFmpeg reads the pictures in it; `--snapshot` is a JPEG of the
#     clip's size;
#   - `play-file` reports the file time FFmpeg gives (within 1 s), plays to the
#     end, captures, and plays the recording made above;
#   - its mistakes: exit codes and messages.
#   cmake -DOVCTL=... -DOUT_DIR=... -P ovctl_hik_decoders.cmake

function(run_ovctl expect_rc out_var)
  execute_process(COMMAND ${OVCTL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT rc EQUAL expect_rc)
    message(FATAL_ERROR "ovctl ${ARGN}: exit ${rc}, want ${expect_rc}:\n${stdout}\n${stderr}")
  endif()
  set(${out_var} "${stdout}${stderr}" PARENT_SCOPE)
endfunction()

function(probe out_var)
  execute_process(COMMAND ffprobe -v error ${ARGN} OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ffprobe ${ARGN} failed")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(expect_match text regex what)
  if(NOT "${text}" MATCHES "${regex}")
    message(FATAL_ERROR "${what}: [${text}] does not match [${regex}]")
  endif()
endfunction()

set(window)
if(DEFINED ENV{DISPLAY})
  set(window --window)
endif()
set(clip ${OUT_DIR}/clip.ps)
set(rec ${OUT_DIR}/ovctl_hik_rec.mp4)
set(raw ${OUT_DIR}/ovctl_hik_raw.bin)
set(snap ${OUT_DIR}/ovctl_hik_live.jpg)
set(file_snap ${OUT_DIR}/ovctl_hik_file.jpg)
file(REMOVE ${rec} ${raw} ${snap} ${file_snap})

run_ovctl(0 out types)
expect_match("${out}" "1 Hikvision device stream +hik / hik" "ovctl types")

run_ovctl(0 out live --type hik --addr 127.0.0.1 --user admin --pass 12345 --chan 1 --seconds 2 ${window}
  --record ${rec} --raw ${raw} --snapshot ${snap})
expect_match("${out}" "recording: .* \\(stream-type 1 decoder\\)" "ovctl live --record")
file(SHA256 ${rec} rec_sum)
file(SHA256 ${raw} raw_sum)
if(NOT rec_sum STREQUAL raw_sum)
  message(FATAL_ERROR "the recording differs from the blocks that arrived")
endif()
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
run_ovctl(0 out play-file --type hik ${clip} ${window} --snapshot ${file_snap})
if(NOT out MATCHES "([0-9]+) s long; played to ([0-9]+)\\.[0-9] %.*, the end")
  message(FATAL_ERROR "ovctl play-file: ${out}")
endif()
set(seconds ${CMAKE_MATCH_1})
set(played ${CMAKE_MATCH_2})
string(REGEX REPLACE "\\..*" "" whole_duration "${duration}")
math(EXPR off "${seconds} - ${whole_duration}")
if(off GREATER 1 OR off LESS -1)
  message(FATAL_ERROR "play-file says ${seconds} s, ffprobe ${duration} s")
endif()
if(played LESS 95)
  message(FATAL_ERROR "play-file ended at ${played} %")
endif()
probe(size -show_entries stream=codec_name,width,height -of csv=p=0 ${file_snap})
expect_match("${size}" "^mjpeg,640,360$" "ffprobe of the file snapshot")

run_ovctl(0 out play-file --type hik ${rec} --speed 4 --seek 50)
expect_match("${out}" "played to .* at speed 4x, the end" "play-file of the recording")

run_ovctl(1 out play-file --type hik ${OUT_DIR}/missing.mp4 --seconds 1)
expect_match("${out}" "error -2005: cannot play" "play-file of a missing file")
run_ovctl(1 out play-file --type file ${clip} --seconds 1)
expect_match("${out}" "error -3002: device type \"file\" plays no local files" "play-file with type file")
run_ovctl(2 out play-file --type hik ${clip} --speed 100)
run_ovctl(2 out play-file --type hik --seconds 1)
message(STATUS "recording ${pictures} pictures; clip ${duration} s, play-file ${seconds} s, played to ${played} %")
