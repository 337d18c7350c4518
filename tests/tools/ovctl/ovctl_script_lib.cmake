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

# ovctl_play_file_to_end(<type> <file> <duration> <snapshot> <seconds var>)
# play-file reports the file time FFmpeg gives (<duration>, within 1 s),
# plays until the player says the file has ended (its position 100 %) and
# writes the snapshot; the seconds it reports go to the variable.
function(ovctl_play_file_to_end type file duration snapshot seconds_var)
  run_ovctl(0 out play-file --type ${type} ${file} ${window} --snapshot ${snapshot})
  if(NOT out MATCHES "([0-9]+) s long; played from 0\\.0 % to 100\\.0 % \\(([0-9.]+) s\\) at speed 1x, the end")
    message(FATAL_ERROR "ovctl play-file: ${out}")
  endif()
  set(seconds ${CMAKE_MATCH_1})
  string(REGEX REPLACE "\\..*" "" whole_duration "${duration}")
  math(EXPR off "${seconds} - ${whole_duration}")
  if(off GREATER 1 OR off LESS -1)
    message(FATAL_ERROR "play-file says ${seconds} s, ffprobe ${duration} s")
  endif()
  expect_match("${out}" "snapshot: ${snapshot} \\([0-9]+x[0-9]+ JPEG" "play-file --snapshot")
  set(${seconds_var} ${seconds} PARENT_SCOPE)
endfunction()

function(expect_in text needle what)
  string(FIND "${text}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: no \"${needle}\" in:\n${text}")
  endif()
endfunction()

# ovctl_play_file_refusals(<type> <work folder> <a media file not of the type>)
# A file the type's file playback does not open keeps the device layer's
# code, and play-file adds the cause the file itself shows.
function(ovctl_play_file_refusals type work foreign)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work}/folder)
  file(WRITE ${work}/empty.rec "")
  foreach(case "missing.rec|No such file or directory" "folder|it is a folder" "empty.rec|it is empty")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 cause)
    run_ovctl(1 out play-file --type ${type} ${work}/${name} --seconds 1)
    expect_in("${out}" "error -2005: cannot play \"${work}/${name}\": ${cause}" "play-file of ${name}")
  endforeach()
  run_ovctl(1 out play-file --type ${type} ${foreign} --seconds 1)
  expect_in("${out}" "error -2005: cannot play \"${foreign}\": the \"${type}\" file playback does not read it"
    "play-file of a file of another format")
endfunction()

# ovctl_play_file_damaged(<type> <recording> <work folder>)
# A recording with 64 KiB in its middle overwritten plays to its end, and
# whatever the player prints about the damage ends before the summary line.
function(ovctl_play_file_damaged type recording work)
  file(MAKE_DIRECTORY ${work})
  set(damaged ${work}/damaged.rec)
  file(COPY_FILE ${recording} ${damaged})
  file(SIZE ${damaged} size)
  math(EXPR middle "${size} / 2 / 65536")
  execute_process(COMMAND sh -c "tr '\\\\000' '\\\\377' </dev/zero | head -c 65536 | dd of='${damaged}' bs=65536 seek=${middle} conv=notrunc 2>/dev/null"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot damage ${damaged}")
  endif()
  run_ovctl(0 out play-file --type ${type} ${damaged} --speed 16)
  if(NOT out MATCHES "(^|\n)${type} file \"[^\n]*\": [0-9]+ s long; played from 0\\.0 % to 100\\.0 %[^\n]*, the end\n")
    message(FATAL_ERROR "the summary of a damaged file's play is not a line of its own:\n${out}")
  endif()
endfunction()
