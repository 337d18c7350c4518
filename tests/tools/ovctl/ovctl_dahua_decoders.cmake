# ovctl on the Dahua decoders and file playback, against the simulated
# recorder (OV_DHSIM_FILE comes from the test) and the clip it sends
# (clip.dhav, the fixture "dahua_clip"):
#   - `types` names "dahua" for stream type 2, live and playback;
#   - `live --type dahua --record` writes exactly the blocks that arrived;
#     with a window, `--snapshot` is a JPEG of the clip's size that djpeg decodes;
#   - `play-file --type dahua` reports the file time FFmpeg gives the clip
#     (within 1 s), plays to the end, captures, seeks, and plays the
#     recording made above;
#   - a file that does not begin with "DHAV" is refused with -2005.
#   cmake -DOVCTL=... -DCLIP=... -DSTREAM=... -DOUT_DIR=... -P ovctl_dahua_decoders.cmake

function(run_ovctl expect_rc out_var)
  execute_process(COMMAND ${OVCTL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT rc EQUAL expect_rc)
    message(FATAL_ERROR "ovctl ${ARGN}: exit ${rc}, want ${expect_rc}:\n${stdout}\n${stderr}")
  endif()
  set(${out_var} "${stdout}${stderr}" PARENT_SCOPE)
endfunction()

function(expect_match text regex what)
  if(NOT "${text}" MATCHES "${regex}")
    message(FATAL_ERROR "${what}: [${text}] does not match [${regex}]")
  endif()
endfunction()

# djpeg reads the JPEG as a viewer would: a PPM of the clip's size
function(expect_jpeg file what)
  execute_process(COMMAND djpeg -pnm -outfile ${file}.ppm ${file} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: djpeg cannot decode ${file}: ${err}")
  endif()
  file(READ ${file}.ppm head LIMIT 16)
  expect_match("${head}" "^P6[ \n]+640[ \n]+360[ \n]+255" "${what}: the picture djpeg decodes")
  file(REMOVE ${file}.ppm)
endfunction()

set(rec ${OUT_DIR}/ovctl_dahua_rec.dav)
set(raw ${OUT_DIR}/ovctl_dahua_raw.bin)
set(snap ${OUT_DIR}/ovctl_dahua_live.jpg)
set(file_snap ${OUT_DIR}/ovctl_dahua_file.jpg)
file(REMOVE ${rec} ${raw} ${snap} ${file_snap})

# the second make's live decoder starts playing when it is given a window, so
# without one there is no picture to capture
set(window)
set(live_snapshot)
if(DEFINED ENV{DISPLAY})
  set(window --window)
  set(live_snapshot --snapshot ${snap})
endif()

run_ovctl(0 out types)
expect_match("${out}" "2 Dahua device stream +dahua / dahua" "ovctl types")

run_ovctl(0 out live --type dahua --addr 127.0.0.1 --user admin --pass admin123 --chan 1 --seconds 2 ${window}
  --record ${rec} --raw ${raw} ${live_snapshot})
expect_match("${out}" "recording: .* \\(stream-type 2 decoder\\)" "ovctl live --record")
file(SHA256 ${rec} rec_sum)
file(SHA256 ${raw} raw_sum)
if(NOT rec_sum STREQUAL raw_sum)
  message(FATAL_ERROR "the recording differs from the blocks that arrived")
endif()
if(DEFINED ENV{DISPLAY})
  expect_jpeg(${snap} "the live snapshot")
endif()

execute_process(COMMAND ffprobe -v error -show_entries format=duration -of csv=p=0 ${CLIP}
                OUTPUT_VARIABLE duration OUTPUT_STRIP_TRAILING_WHITESPACE)
run_ovctl(0 out play-file --type dahua ${STREAM} ${window} --snapshot ${file_snap})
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
expect_jpeg(${file_snap} "the file snapshot")

run_ovctl(0 out play-file --type dahua ${rec} --speed 4 --seek 50)
expect_match("${out}" "played to .* at speed 4x, the end" "play-file of the recording")

run_ovctl(1 out play-file --type dahua ${CLIP} --seconds 1)
expect_match("${out}" "error -2005: cannot play" "play-file of a file that is not DHAV")
message(STATUS "clip ${duration} s, play-file ${seconds} s, played to ${played} %")
