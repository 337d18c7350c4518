# ovctl on the Dahua decoders and file playback, against the simulated
# recorder (OV_DHSIM_FILE comes from the test) and the clip it sends
# (clip.dhav, the fixture "dahua_clip"):
#   - `types` names "dahua" for stream type 2, live and playback;
#   - `live --type dahua --record` writes exactly the blocks that arrived;
#     with a window, `--snapshot` is a JPEG of the clip's size that djpeg decodes;
#   - `play-file --type dahua` reports the file time FFmpeg gives the clip
#     (within 1 s), plays until the player says the file has ended, captures,
#     seeks, and plays the recording made above and a damaged copy of the clip;
#   - a missing, empty or folder path, and a file that does not begin with
#     "DHAV", are refused with -2005 and their cause.
#   cmake -DOVCTL=... -DCLIP=... -DSTREAM=... -DOUT_DIR=... -P ovctl_dahua_decoders.cmake

include(${CMAKE_CURRENT_LIST_DIR}/ovctl_script_lib.cmake)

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
set(live_snapshot)
if(DEFINED ENV{DISPLAY})
  set(live_snapshot --snapshot ${snap})
endif()

run_ovctl(0 out types)
expect_match("${out}" "2 Dahua device stream +dahua / dahua" "ovctl types")

ovctl_record_live(dahua admin123 2 ${rec} ${raw} ${live_snapshot})
if(DEFINED ENV{DISPLAY})
  expect_jpeg(${snap} "the live snapshot")
endif()

execute_process(COMMAND ffprobe -v error -show_entries format=duration -of csv=p=0 ${CLIP}
                OUTPUT_VARIABLE duration OUTPUT_STRIP_TRAILING_WHITESPACE)
ovctl_play_file_to_end(dahua ${STREAM} "${duration}" ${file_snap} seconds)
expect_jpeg(${file_snap} "the file snapshot")

run_ovctl(0 out play-file --type dahua ${rec} --speed 4 --seek 50)
expect_match("${out}" "played from [0-9.]+ % to 100\\.0 % .* at speed 4x, the end" "play-file of the recording")
ovctl_play_file_damaged(dahua ${STREAM} ${OUT_DIR}/ovctl_dahua_damaged)

ovctl_play_file_refusals(dahua ${OUT_DIR}/ovctl_dahua_refusals ${CLIP})
message(STATUS "clip ${duration} s, play-file ${seconds} s")
