#!/usr/bin/env bash
# Runs the whole test suite: the Release build (our warnings as errors) with
# every test (core, processor, the built bundle through a real VST3 host, the
# web view and the editor under Xvfb), the core's tests on each instruction
# set, the core, processor and editor tests again under ASan/UBSan, the
# processor on three threads under TSan, the faceplate page in Chromium, and a
# bounded fuzz run of the state restore.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh

jobs=$(nproc)
logs=build-logs
mkdir -p "$logs"
passed=0
failed=0

count() { # name, log, passed, failed
  echo "test.sh: $1: $3 passed, $4 failed"
  passed=$((passed + $3))
  failed=$((failed + $4))
}

gtest() { # name, log, command...: runs one GoogleTest binary and counts it
  local name=$1 log=$2 status ok
  shift 2
  set +e
  "$@" 2>&1 | tee "$log" | tail -n 3
  status=${PIPESTATUS[0]}
  set -e
  ok=$(grep -oE '\[  PASSED  \] [0-9]+' "$log" | grep -oE '[0-9]+$' || echo 0)
  if [ "$status" = 0 ]; then count "$name" "" "$ok" 0; else count "$name" "" "$ok" 1; fi
}

echo "== Release build and ctest"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMVT_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
set +e
(cd build && ctest --output-on-failure -j4) 2>&1 | tee "$logs/ctest.log"
ctest_status=${PIPESTATUS[0]}
set -e
total=$(grep -oE 'tests failed out of [0-9]+' "$logs/ctest.log" | grep -oE '[0-9]+$' || echo 0)
bad=$(grep -oE '[0-9]+ tests failed out of' "$logs/ctest.log" | grep -oE '^[0-9]+' || echo 0)
count ctest "$logs/ctest.log" $((total - bad)) "$bad"
[ "$ctest_status" = 0 ] || [ "$bad" != 0 ] || count ctest-exit "" 0 1

# The run above takes the widest instruction set this processor has; the core's
# tests and golden renders again on each narrower set a user's processor may
# take instead.
for isa in avx baseline; do
  echo "== Core tests on the $isa instruction set"
  gtest "dsp_tests $isa" "$logs/dsp-$isa.log" env MVT_INSTRUCTION_SET=$isa build/tests/dsp_tests
done

echo "== Sanitizers (ASan, UBSan): core, processor and editor tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMVT_SANITIZE=ON -DMVT_BUILD_HOST=OFF -DMVT_WERROR=ON >/dev/null
cmake --build build-asan --target dsp_tests plugin_tests editor_tests -j"$jobs"
for t in dsp_tests plugin_tests editor/editor_tests; do
  run=("build-asan/tests/$t")
  # The editor's tests make windows: a virtual X server.
  case "$t" in
    editor/*) run=(xvfb-run -a "${run[@]}") ;;
  esac
  t=$(basename "$t")
  gtest "asan $t" "$logs/asan-$t.log" env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 "${run[@]}"
done

echo "== ThreadSanitizer: the processor with audio, parameters and state on three threads"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMVT_SANITIZE_THREAD=ON -DMVT_BUILD_HOST=OFF -DMVT_WERROR=ON >/dev/null
cmake --build build-tsan --target plugin_tests -j"$jobs"
gtest "tsan processor threads" "$logs/tsan.log" \
  env TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/plugin_tests --gtest_filter='ProcessorThreads.*'

echo "== Faceplate page in Chromium"
set +e
bash scripts/test-page.sh 2>&1 | tee "$logs/page.log"
status=${PIPESTATUS[0]}
set -e
ok=$(grep -oE '^# pass [0-9]+' "$logs/page.log" | grep -oE '[0-9]+$' || echo 0)
bad=$(grep -oE '^# fail [0-9]+' "$logs/page.log" | grep -oE '[0-9]+$' || echo 0)
[ "$status" = 0 ] || [ "$bad" != 0 ] || bad=1
count page "" "$ok" "$bad"

if [ -x scripts/fuzz-state.sh ]; then
  echo "== Fuzzing the state restore (bounded)"
  if bash scripts/fuzz-state.sh 2>&1 | tee "$logs/fuzz.log" | tail -n 5; then
    count fuzz "" 1 0
  else
    count fuzz "" 0 1
  fi
fi

echo
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
