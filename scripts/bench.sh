#!/usr/bin/env bash
# Benchmarks: the core per stage and setting, and the block callback through
# the real VST3 host. Figures: time_per_sample and realtime_factor. Where
# Debian's calf-plugins is installed, also the whole plug-in against Calf
# Tape Simulator + Calf Crusher (LV2), printed as a ratio.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
peer=OFF
[ -d /usr/lib/lv2/calf.lv2 ] && peer=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMVT_BUILD_PEER_BENCH=$peer >/dev/null
targets="core_bench host_bench"
[ "$peer" = ON ] && targets="$targets peer_bench"
cmake --build build --target $targets -j"$(nproc)"
build/bench/core_bench --benchmark_min_time=0.3 "$@"
build/bench/host_bench --benchmark_min_time=0.3
if [ "$peer" = ON ]; then
    build/bench/peer_bench --benchmark_min_time=0.3 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
fi
