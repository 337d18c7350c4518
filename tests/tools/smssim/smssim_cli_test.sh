#!/usr/bin/env bash
# The program's own face: options that are wrong end it with status 2, and
# the fault signals do what the help promises (a restart listens again on
# the same port).
set -euo pipefail
smssim=$1
source "$(dirname "$0")/../../script_lib.sh"
out=$(mktemp -d)

"$smssim" --help >"$out/help" || fail "--help failed"
grep -q -- "--drop-after" "$out/help" || fail "--help does not name the stream faults"

for bad in "--channel cam" "--channel cam=hik,1,2" "--queue-frames 0" "--drop-after -1" "--stall-after x"; do
  status=0
  # shellcheck disable=SC2086
  "$smssim" $bad >/dev/null 2>&1 || status=$?
  expect_eq "status of smssim $bad" "$status" 2
done

start_smssim "$smssim" "$out/log" --quiet --channel "clip=file,,,,/nonexistent.mp4"
first=$sim_addr
kill -HUP "$sim_pid"
for _ in $(seq 1 100); do
  [ "$(grep -c '^smssim: listening on ' "$out/log")" -ge 2 ] && break
  sleep 0.1
done
expect_eq "listening lines after a restart" "$(grep -c '^smssim: listening on ' "$out/log")" 2
expect_eq "address after a restart" "$(sed -n 's/^smssim: listening on //p' "$out/log" | tail -1)" "$first"
kill -USR1 "$sim_pid"
kill -USR2 "$sim_pid"
for _ in $(seq 1 100); do
  grep -q '^smssim: stalling' "$out/log" && break
  sleep 0.1
done
grep -q '^smssim: dropping every stream connection' "$out/log" || fail "no drop: $(cat "$out/log")"
grep -q '^smssim: stalling every stream connection for 20000 ms' "$out/log" || fail "no stall: $(cat "$out/log")"
kill -INT "$sim_pid"
wait "$sim_pid" || fail "smssim did not end cleanly: $(cat "$out/log")"
rm -rf "$out"
echo "smssim_cli_test: ok"
