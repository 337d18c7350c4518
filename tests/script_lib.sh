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

# start_smssim <smssim> <output file> [options...]: the simulated server on a
# free port, in the background, stopped when the script exits. Returns once
# it listens, with its address in $sim_addr and its process in $sim_pid.
start_smssim() {
  local smssim=$1 out=$2
  shift 2
  "$smssim" --port 0 "$@" >"$out" 2>&1 &
  sim_pid=$!
  trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
  # the server prints its address once it listens
  for _ in $(seq 1 600); do
    grep -q "^smssim: listening on " "$out" && break
    kill -0 "$sim_pid" 2>/dev/null || fail "smssim ended: $(cat "$out")"
    sleep 0.1
  done
  sim_addr=$(sed -n 's/^smssim: listening on //p' "$out")
  [ -n "$sim_addr" ] || fail "smssim did not start: $(cat "$out")"
}

# Fails unless what was got is what was wanted: expect_eq <what> <got> <want>.
expect_eq() {
  [ "$2" = "$3" ] || fail "$1: got [$2], want [$3]"
}
