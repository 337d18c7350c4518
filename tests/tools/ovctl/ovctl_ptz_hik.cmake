# ovctl's head, configuration, talk and decoder commands against a simulated
# recorder and a simulated decoder device, followed through the simulation's
# journal (OV_HIKSIM_JOURNAL):
#   - ptz sends the vendor command numbers of both PTZ tables, with their stop
#     forms and speeds, and after --for 2 at speed 3 the head stopped where
#     the speed puts it (15 degrees a second: 30 degrees, a little more when
#     the machine is slow);
#   - a command through the live play (a speed, a preset) is reported as sent,
#     since the live play gives no answer of the device;
#   - set-time, chans, osd, plan, talk and decoder print the device's answer,
#     with what the device layer's code means.
#   cmake -DOVCTL=... -DOUT_DIR=... -P ovctl_ptz_hik.cmake

set(work ${OUT_DIR}/ovctl_ptz)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(WRITE ${work}/hiksim.json "{\"devices\": [
  {\"host\": \"127.0.0.1\", \"users\": {\"admin\": \"12345\"}, \"analogChannels\": 4, \"ipChannels\": 8,
   \"pacing\": \"fast\", \"channels\": {\"*\": {\"main\": \"${OUT_DIR}/clip.ps\"}}},
  {\"host\": \"127.0.0.2\", \"users\": {\"admin\": \"12345\"}, \"decoderChannels\": 4, \"firstDecoderChannel\": 1}
]}")
set(ENV{OV_HIKSIM_FILE} ${work}/hiksim.json)
set(ENV{OV_HIKSIM_JOURNAL} ${work}/journal.txt)

include(${CMAKE_CURRENT_LIST_DIR}/ovctl_script_lib.cmake)

# The journal lines the last command added.
function(journal_of out_var)
  file(READ ${work}/journal.txt text)
  file(REMOVE ${work}/journal.txt)
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

set(dev --type hik --addr 127.0.0.1 --user admin --pass 12345)

# through a live play: speed given, command 0 (right) is vendor command 24
run_ovctl(0 out ptz ${dev} --chan 1 --cmd right --speed 3 --for 2)
# the live play passes commands on without the device's answer: sent, not answered
expect_in("${out}" "right started at speed 3 (command 0): sent; the live play reports no answer of the device"
  "ptz output")
journal_of(j)
expect_in("${j}" "NET_DVR_PTZControlWithSpeed(0, 24, 0, 3) -> 1" "start with speed")
expect_in("${j}" "NET_DVR_PTZControlWithSpeed(0, 24, 1, 0) -> 1" "stop form")
string(REGEX MATCH "head 127.0.0.1:8000 channel 1 stopped at pan ([0-9]+)\\.[0-9]+ tilt 0.00 zoom 1.00" m "${j}")
if(NOT m OR CMAKE_MATCH_1 LESS 29 OR CMAKE_MATCH_1 GREATER 40)
  message(FATAL_ERROR "the head after 2 s at speed 3 is not near pan 30:\n${j}")
endif()

# through the PTZ channel: its own table (zoom-out is 11 there, vendor 12)
foreach(pair "up;21" "down-left;27" "zoom-out;12" "zoom-in;11" "iris-open;15" "light;2")
  list(GET pair 0 name)
  list(GET pair 1 vendor)
  run_ovctl(0 out ptz ${dev} --chan 2 --cmd ${name} --for 0)
  journal_of(j)
  expect_in("${j}" "NET_DVR_PTZControl_Other(0, 2, ${vendor}, 0) -> 1" "${name} start")
  expect_in("${j}" "NET_DVR_PTZControl_Other(0, 2, ${vendor}, 1) -> 1" "${name} stop")
endforeach()
# the live play's zoom (command 11) zooms in
run_ovctl(0 out ptz ${dev} --chan 2 --cmd zoom-in --speed 7 --for 0)
journal_of(j)
expect_in("${j}" "NET_DVR_PTZControlWithSpeed(0, 11, 0, 7) -> 1" "zoom in with speed")

run_ovctl(0 out ptz ${dev} --chan 3 --preset set 4)
journal_of(j)
expect_in("${j}" "NET_DVR_PTZPreset(0, 8, 4) -> 1" "preset set")
# the live play's control record reports no vendor answer: a preset never set
# in this process is refused by the head, yet the record gives 0, and ovctl
# says what it sent instead of an answer it did not see
run_ovctl(0 out ptz ${dev} --chan 3 --preset goto 4)
expect_in("${out}" "preset goto 4 (command 13): sent; the live play reports no answer of the device"
  "a preset never set in this run")
if(out MATCHES "answered")
  message(FATAL_ERROR "ptz claims an answer the live play does not give:\n${out}")
endif()
# mistakes on the command line, and operations the type does not offer: one
# code and one text
foreach(case "2;--chan;3;--cmd;sideways" "2;--chan;3;--preset;goto;5x" "2;--chan;3;--preset;goto;-1"
             "2;--chan;3;--preset;jump;4")
  list(POP_FRONT case rc)
  run_ovctl(${rc} out ptz ${dev} ${case})
endforeach()
run_ovctl(1 out ptz --type file --chan x --cmd up --for 0)
expect_in("${out}" "error -3002: device type \"file\" does not offer PTZ channels" "ptz with type file")
run_ovctl(1 out ptz --type file --chan x --cmd up --speed 2 --for 0)
expect_in("${out}" "error -3002: device type \"file\" does not offer a live play" "ptz --speed with type file")
run_ovctl(2 out plan set --type file --chan x --day 1 --periods "10:00-09:00")
expect_in("${out}" "--periods: \"10:00-09:00\" ends before it begins" "a reversed period")
run_ovctl(2 out plan set --type file --chan x --day 1 --periods "23:00-24:30")

run_ovctl(0 out set-time ${dev})
expect_in("${out}" "clock set to this machine's local time: device answered 0" "set-time")
journal_of(j)
expect_in("${j}" "NET_DVR_SetDVRConfig(0, 119, 0, buffer, 24) -> 1" "set-time")

run_ovctl(0 out chans ${dev})
expect_in("${out}" "1\t1\n2\t2\n3\t3\n4\t4\n33\t33\n" "chans")
expect_in("${out}" "12 channels (the list ended with -2015)" "chans")

run_ovctl(0 out osd get ${dev} --chan 2)
expect_in("${out}" "name \"Camera 2\" shown 1 at (16, 16)" "osd get")
run_ovctl(0 out osd set ${dev} --chan 2 --name "门口" --x 100)
expect_in("${out}" "name \"门口\" shown 1 at (100, 16)" "osd set")
expect_in("${out}" "overlay written: device answered 0" "osd set")

run_ovctl(0 out plan get ${dev} --chan 1)
expect_in("${out}" "day 0: 00:00:00-24:00:00\n" "plan get")
run_ovctl(0 out plan set ${dev} --chan 1 --day 2 --periods "08:00-12:00,13:30-18:00")
expect_in("${out}" "day 2: 08:00:00-12:00:00 13:30:00-18:00:00\n" "plan set")
journal_of(j)
# the read and the write log in each for themselves
expect_in("${j}" ", 1005, 1, buffer, 508) -> 1" "plan set")

run_ovctl(1 out talk ${dev} --chan 999 --seconds 0)
expect_in("${out}" "talk with channel 999 not opened: device answered -" "a talk the device refuses")
journal_of(j)
run_ovctl(0 out talk ${dev} --chan 33 --seconds 0)
journal_of(j)
expect_in("${j}" "NET_DVR_StartVoiceCom_V30(0, 1, 1, NULL) -> 0" "talk on the first IP channel")
expect_in("${j}" "NET_DVR_StopVoiceCom(0) -> 1" "talk ends")

set(dec --type hik --addr 127.0.0.2 --user admin --pass 12345)
run_ovctl(0 out decoder chans ${dec})
expect_in("${out}" "decoder channel 1\ndecoder channel 2\ndecoder channel 3\ndecoder channel 4\n" "decoder chans")
run_ovctl(0 out decoder start ${dec} --chan 2 --source "dahua,10.3.0.7:37777,admin,pw,3")
expect_in("${out}" "decoder channel 2 decodes dahua 10.3.0.7:37777 channel 3: device answered 0" "decoder start")
run_ovctl(0 out decoder loop ${dec} --chan 3 --interval 15 --source "hik,127.0.0.1,admin,12345,1"
  --source "hik,127.0.0.1,admin,12345,2")
expect_in("${out}" "decoder channel 3 loops over 2 sources every 15 s: device answered 0" "decoder loop")
run_ovctl(0 out decoder enable ${dec} --chan 3)
run_ovctl(0 out decoder stop ${dec} --chan 2)
run_ovctl(1 out decoder start ${dec} --chan 2 --source "file,/tmp/x,,,1")
expect_in("${out}" "device answered -1 (failed; the device layer gives no reason)" "a source of no known make")
journal_of(j)
expect_in("${j}" "NET_DVR_MatrixStartDynamic_V41(0, 2, record) -> 1" "decoder start")
expect_in("${j}" "NET_DVR_MatrixSetLoopDecChanInfo_V41(0, 3, record) -> 1" "decoder loop")
expect_in("${j}" "NET_DVR_MatrixSetLoopDecChanEnable(0, 3, 1) -> 1" "decoder enable")
expect_in("${j}" "NET_DVR_MatrixStopDynamic(0, 2) -> 1" "decoder stop")
message(STATUS "ovctl heads, configuration, talk and decoders: all checks passed")
