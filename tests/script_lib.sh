# Sourced by the shell tests.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# An empty folder at $1, whatever an earlier run left there.
fresh_folder() {
  rm -rf "$1"
  mkdir -p "$1"
}

# Fails unless what was got is what was wanted: expect_eq <what> <got> <want>.
expect_eq() {
  [ "$2" = "$3" ] || fail "$1: got [$2], want [$3]"
}
