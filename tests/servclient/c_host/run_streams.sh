#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, builds streams.c there as C99
# with every warning an error, through pkg-config alone, and runs it against
# the fake relay started here on a free port.
#
#   run_streams.sh <build folder> <fake relay> <work folder> <C compiler> [extra flags]
set -euo pipefail
. "$(dirname "$0")/../../script_lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
build=$1
relay=$2
work=$3
cc=$4
read -r -a extra <<<"${5:-}"
fresh_folder "$work"
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >"$work/install.txt" || fail "install: $(cat "$work/install.txt")"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
read -r -a pc <<<"$(pkg-config --cflags --libs ov-servclient)" || fail "pkg-config"
"$cc" -std=c99 -D_POSIX_C_SOURCE=200112L -Wall -Wextra -pedantic -Werror "${extra[@]}" "$here/streams.c" \
  -o "$work/streams" "${pc[@]}" -lpthread 2>"$work/compile.txt" || fail "streams.c: $(cat "$work/compile.txt")"

start_smssim "$relay" "$work/relay.txt"
# standard error carries the device layer's notes on plug-ins it cannot load
"$work/streams" "$sim_addr" >"$work/out.txt" 2>"$work/err.txt" || fail "streams: $(cat "$work/out.txt" "$work/err.txt")"
expect_eq "streams printed" "$(cat "$work/out.txt")" "all 29 exports"
echo "C host streams: all checks passed"
