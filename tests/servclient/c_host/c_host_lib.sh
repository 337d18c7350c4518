# shellcheck shell=bash
# Sourced by the C host scripts, after tests/script_lib.sh. They all take
#   <build folder> <server> <work folder> <C compiler> [extra flags]
# which this reads into $build, $server, $work, $cc and the array $extra, with
# $here the scripts' folder and a fresh $work.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$1
server=$2
work=$3
cc=$4
read -r -a extra <<<"${5:-}"
fresh_folder "$work"
prefix="$work/prefix"

# install_tree <pkg-config package...>: the build tree installed into the
# scratch $prefix, found through pkg-config alone, with the packages' compile
# and link flags in the array $pc.
install_tree() {
  cmake --install "$build" --prefix "$prefix" >"$work/install.txt" || fail "install: $(cat "$work/install.txt")"
  export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
  read -r -a pc <<<"$(pkg-config --cflags --libs "$@")" || fail "pkg-config"
}
