# ovctl live against the simulated Dahua recorder (OV_DHSIM_FILE comes from
# the test): the H.264 it writes holds as many pictures of the clip's size as
# asked for, and FFmpeg decodes them to the clip's own pictures; the plain
# channel writes the recorder's bytes as they are, and its decoder's picture
# is captured without a window.
#   cmake -DOVCTL=... -DCLIP=... -DSTREAM=... -DOUT_DIR=... -P ovctl_live_dahua.cmake

function(probe file entries result)
  execute_process(COMMAND ffprobe -v error -count_frames -select_streams v:0
                    -show_entries stream=${entries} -of csv=p=0 ${file}
                  OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ffprobe cannot read ${file}")
  endif()
  set(${result} ${out} PARENT_SCOPE)
endfunction()

# The MD5 of each decoded picture, one per line, without FFmpeg's header lines.
function(picture_hashes file result)
  execute_process(COMMAND ffmpeg -v error -i ${file} -map 0:v:0 -f framemd5 -
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ffmpeg cannot decode ${file}")
  endif()
  string(REGEX REPLACE "#[^\n]*\n" "" pictures "${out}")
  string(REGEX MATCHALL "[0-9a-f]+\n" hashes "${pictures}")
  list(LENGTH hashes n)
  if(n EQUAL 0)
    message(FATAL_ERROR "ffmpeg gave no pictures of ${file}")
  endif()
  set(${result} "${hashes}" PARENT_SCOPE)
endfunction()

function(ovctl_live out)
  execute_process(COMMAND ${OVCTL} live --type dahua --addr 127.0.0.1 --user admin --pass admin123 --chan 1
                    ${ARGN} --raw ${out}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ovctl live ${ARGN} failed (${rc}):\n${stdout}\n${stderr}")
  endif()
endfunction()

probe(${CLIP} "nb_read_frames" pictures)
probe(${CLIP} "width,height" size)

ovctl_live(${OUT_DIR}/ovctl_live.h264 --h264 --frames ${pictures})
probe(${OUT_DIR}/ovctl_live.h264 "width,height,nb_read_frames" got)
if(NOT got STREQUAL "${size},${pictures}")
  message(FATAL_ERROR "ovctl live --h264 wrote ${got} (width,height,pictures); the clip is ${size},${pictures}")
endif()
picture_hashes(${CLIP} expected)
picture_hashes(${OUT_DIR}/ovctl_live.h264 decoded)
if(NOT decoded STREQUAL expected)
  message(FATAL_ERROR "FFmpeg's pictures of ovctl live --h264 differ from the clip's")
endif()

# without a window too the decoder plays: its picture is captured
ovctl_live(${OUT_DIR}/ovctl_live.dhav --seconds 2 --snapshot ${OUT_DIR}/ovctl_live.jpg)
probe(${OUT_DIR}/ovctl_live.jpg "width,height" captured)
if(NOT captured STREQUAL "${size}")
  message(FATAL_ERROR "the snapshot without a window is ${captured}; the clip is ${size}")
endif()
file(SIZE ${OUT_DIR}/ovctl_live.dhav plain)
file(SIZE ${STREAM} whole)
if(plain LESS 1000)
  message(FATAL_ERROR "ovctl live on the plain channel wrote only ${plain} bytes in 2 s")
endif()
# the stream loops: what a run writes is the file from its start, as often as it fits
file(READ ${STREAM} device HEX)
file(READ ${OUT_DIR}/ovctl_live.dhav received HEX)
string(LENGTH "${device}" deviceHex)
string(LENGTH "${received}" receivedHex)
set(offset 0)
while(offset LESS receivedHex)
  math(EXPR left "${receivedHex} - ${offset}")
  if(left GREATER deviceHex)
    set(left ${deviceHex})
  endif()
  string(SUBSTRING "${received}" ${offset} ${left} part)
  string(SUBSTRING "${device}" 0 ${left} same)
  if(NOT part STREQUAL same)
    message(FATAL_ERROR "the plain channel's bytes from byte ${offset} / 2 on differ from the recorder's stream")
  endif()
  math(EXPR offset "${offset} + ${left}")
endwhile()
message(STATUS "clip ${pictures} pictures ${size}; ovctl live --h264 ${got}; plain channel ${plain} bytes in 2 s")
