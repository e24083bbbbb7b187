#!/usr/bin/env bash
# Builds the saved-state fuzzer with clang, replays every kept regression
# input once, then fuzzes for a bounded time from the committed seeds.
# Exits non-zero on any finding (crash, sanitizer report, leak, hang, memory
# over the limit); the input behind it is left in the artifact folder, to be
# added to tests/fuzz/regressions once the fault is fixed.
#
# Environment: MVT_FUZZ_SECONDS (60), MVT_FUZZ_JOBS (build jobs, 4),
# MVT_FUZZ_BUILD_DIR (build-fuzz), MVT_FUZZ_ARTIFACTS (<build>/fuzz-artifacts).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MVT_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${MVT_FUZZ_SECONDS:-60}
jobs=${MVT_FUZZ_JOBS:-4}
artifacts=${MVT_FUZZ_ARTIFACTS:-$build/fuzz-artifacts}
fuzz=$root/tests/fuzz

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DMVT_BUILD_FUZZ=ON -DMVT_BUILD_HOST=OFF
cmake --build "$build" -j"$jobs" --target state_fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/tmp" "$artifacts"
# The host log goes to scratch, and so do the inputs the fuzzer adds: the
# committed seeds stay as they are.
export TMPDIR=$work/tmp

fuzzer=$build/tests/fuzz/state_fuzz
limits=(-rss_limit_mb=2048 -timeout=10 -artifact_prefix="$artifacts/")

finding() {
    echo "fuzz-state: finding; the input is in $artifacts" >&2
    exit 1
}

echo "== replaying the kept regression inputs"
"$fuzzer" "${limits[@]}" "$fuzz"/regressions/* || finding

echo "== fuzzing for $seconds s"
"$fuzzer" "${limits[@]}" -max_total_time="$seconds" -max_len=32768 -dict="$fuzz/state.dict" \
    -print_final_stats=1 "$work/corpus" "$fuzz/corpus" || finding
