#!/usr/bin/env bash
# Benchmarks: the core per stage and setting, and the block callback through
# the real VST3 host. Figures: time_per_sample and realtime_factor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target core_bench host_bench -j"$(nproc)"
build/bench/core_bench --benchmark_min_time=0.3 "$@"
build/bench/host_bench --benchmark_min_time=0.3
