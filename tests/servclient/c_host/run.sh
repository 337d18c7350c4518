#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, builds host.c there as C99
# and as C11 with every warning an error, through pkg-config alone, and runs
# both against a simulated management server started here on a free port.
#
#   run.sh <build folder> <smssim> <work folder> <C compiler> [extra flags]
set -euo pipefail
. "$(dirname "$0")/../../script_lib.sh"
. "$(dirname "$0")/c_host_lib.sh"

install_tree ov-servclient ov-runlog

for std in c99 c11; do
  "$cc" -std=$std -Wall -Wextra -pedantic -Werror "${extra[@]}" "$here/host.c" -o "$work/host_$std" "${pc[@]}" \
    2>"$work/compile_$std.txt" || fail "host.c as $std: $(cat "$work/compile_$std.txt")"
done

start_smssim "$server" "$work/sim.txt" --user cuser:cpass --db-port 4321 \
  --record "2026-01-02 03:04:05,2026-01-02 04:00:00,100" \
  --record "2026-03-04 00:00:00,2026-03-04 01:30:00,4294967296"

expected="login handle 1
db 127.0.0.1:4321 ovdb sa secret
record 2026-01-02 03:04:05 2026-01-02 04:00:00 100
record 2026-03-04 00:00:00 2026-03-04 01:30:00 4294967296
done"
for std in c99 c11; do
  "$work/host_$std" "$sim_addr" cuser cpass >"$work/out_$std.txt" 2>"$work/err_$std.txt" ||
    fail "host_$std: $(cat "$work/out_$std.txt" "$work/err_$std.txt")"
  # the logger's lines go to standard output as well
  [ "$(grep -v ' \[Info\] ' "$work/out_$std.txt")" = "$expected" ] || fail "host_$std printed: $(cat "$work/out_$std.txt")"
done
# the logger wrote beside its installed library, once per run
count=$(cat "$prefix"/lib/log/* 2>/dev/null | grep -c '\[Info\] c host: 2 recording(s) of chan-1' || true)
[ "$count" = 2 ] || fail "log lines: $count; $(ls -R "$prefix/lib/log" 2>&1)"
echo "C host: all checks passed"
