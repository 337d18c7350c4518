#!/usr/bin/env bash
# The tests: install what is missing, then, warnings being errors throughout,
#   asan     build with AddressSanitizer and UndefinedBehaviorSanitizer (g++,
#            Debug) and run every test through CTest under a virtual X display;
#   tsan     build with ThreadSanitizer (clang, Debug) and run every test the
#            same way; any report fails its test;
#   release  build everything optimised (Release: libraries, tools, tests,
#            benchmarks) without running it, as optimisers find warnings of
#            their own.
# Without arguments all three run in that order; name stages to run only those:
#   bash scripts/test.sh tsan
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
stages=("$@")
if [ ${#stages[@]} -eq 0 ]; then
  stages=(asan tsan release)
fi
for stage in "${stages[@]}"; do
  case "$stage" in
    asan | tsan | release) ;;
    *)
      echo "unknown stage: $stage (asan, tsan, release)" >&2
      exit 2
      ;;
  esac
done

bash "$root/scripts/install-deps.sh"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# configure_and_build <folder> <cmake options...>
configure_and_build() {
  local build="$root/$1"
  shift
  local start=$SECONDS
  cmake -S "$root" -B "$build" -G Ninja -DOV_WERROR=ON "${launcher[@]}" "$@" >/dev/null
  cmake --build "$build" -j "$(nproc)"
  echo "== built $(basename "$build") in $((SECONDS - start)) s"
}

run_tests() {
  local start=$SECONDS
  (cd "$root/$1" && xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    ctest --output-on-failure -j "$(nproc)" --timeout 300)
  echo "== ran the tests of $1 in $((SECONDS - start)) s"
}

for stage in "${stages[@]}"; do
  case "$stage" in
    asan)
      configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DOV_SANITIZE=ON -DOV_BUILD_TESTS=ON
      # intercept_tls_get_addr=0: g++ 12's runtime keeps its own record of each
      # thread's dynamic TLS blocks, which goes wrong once enough libraries with
      # TLS are loaded (the leak check at exit then reads a wild address and
      # dies); without it the blocks are still found through glibc's own
      # table, which the check scans as ordinary memory.
      ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0} \
        UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
        run_tests build-asan
      ;;
    tsan)
      # the compiler is fixed at a folder's first configure, hence CC/CXX here
      CC=clang CXX=clang++ configure_and_build build-tsan -DCMAKE_BUILD_TYPE=Debug -DOV_TSAN=ON \
        -DOV_BUILD_TESTS=ON -DOV_BUILD_BENCH=OFF
      TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp} \
        run_tests build-tsan
      ;;
    release)
      configure_and_build build-release-check -DCMAKE_BUILD_TYPE=Release -DOV_BUILD_TESTS=ON -DOV_BUILD_BENCH=ON
      ;;
  esac
done
