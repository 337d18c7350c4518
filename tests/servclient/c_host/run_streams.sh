#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, builds streams.c there as C99
# with every warning an error, through pkg-config alone, and runs it against
# the fake relay started here on a free port.
#
#   run_streams.sh <build folder> <fake relay> <work folder> <C compiler> [extra flags]
set -euo pipefail
. "$(dirname "$0")/../../script_lib.sh"
. "$(dirname "$0")/c_host_lib.sh"

install_tree ov-servclient
"$cc" -std=c99 -D_POSIX_C_SOURCE=200112L -Wall -Wextra -pedantic -Werror "${extra[@]}" "$here/streams.c" \
  -o "$work/streams" "${pc[@]}" -lpthread 2>"$work/compile.txt" || fail "streams.c: $(cat "$work/compile.txt")"

start_smssim "$server" "$work/relay.txt"
# standard error carries the device layer's notes on plug-ins it cannot load
"$work/streams" "$sim_addr" >"$work/out.txt" 2>"$work/err.txt" || fail "streams: $(cat "$work/out.txt" "$work/err.txt")"
expect_eq "streams printed" "$(cat "$work/out.txt")" "all 29 exports"
echo "C host streams: all checks passed"
