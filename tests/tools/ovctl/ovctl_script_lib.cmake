# What the ovctl test scripts share (include()d): running ovctl, matching its
# output, ffprobe, and the two runs of the decoder scripts whose checks are the
# same for each make. OVCTL names the program; `window` is --window when there
# is a display to draw in.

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

# ovctl_record_live(<type> <password> <stream type> <recording> <raw> [ovctl arguments...])
# Two seconds of channel 1 of the simulated recorder (user admin) with the
# make's decoder: the recording is exactly the blocks that arrived.
function(ovctl_record_live type password stream_type rec raw)
  run_ovctl(0 out live --type ${type} --addr 127.0.0.1 --user admin --pass ${password} --chan 1 --seconds 2 ${window}
    --record ${rec} --raw ${raw} ${ARGN})
  expect_match("${out}" "recording: .* \\(stream-type ${stream_type} decoder\\)" "ovctl live --record")
  file(SHA256 ${rec} rec_sum)
  file(SHA256 ${raw} raw_sum)
  if(NOT rec_sum STREQUAL raw_sum)
    message(FATAL_ERROR "the recording differs from the blocks that arrived")
  endif()
endfunction()

# ovctl_play_file_to_end(<type> <file> <duration> <snapshot> <seconds var> <played var>)
# play-file reports the file time FFmpeg gives (<duration>, within 1 s),
# plays to the end and writes the snapshot; the seconds it reports and how far
# it played (in %) go to the two variables.
function(ovctl_play_file_to_end type file duration snapshot seconds_var played_var)
  run_ovctl(0 out play-file --type ${type} ${file} ${window} --snapshot ${snapshot})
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
  set(${seconds_var} ${seconds} PARENT_SCOPE)
  set(${played_var} ${played} PARENT_SCOPE)
endfunction()
