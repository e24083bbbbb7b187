#!/usr/bin/env bash
# Editor figures through the built bundle and the real web engine under Xvfb:
# seconds from opening to a complete faceplate (first and later openings),
# idle CPU of the editor's processes (shown and hidden, % of one core), memory
# of the web processes, time to a complete picture after a resize; beside them
# the engine's own floor (engine_floor: a bare page with one box changing as
# often as the idle cat). Each run is a fresh process; min and median over the
# runs.
#   scripts/bench-editor.sh [runs] [later openings per run]
#
# With "counts": 1, 2, 4 and 8 editors of as many plug-in instances shown at
# once in one host process (editor_count_bench): opening times (editors
# opened 1 s apart, and back to back), idle CPU and the summed memory of the
# helper and engine processes. Other bundles (an earlier build) are measured
# in turns with the built one, their figures marked b1:, b2:, ...
#   scripts/bench-editor.sh counts [runs] [other bundle ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mode=single
if [ "${1:-}" = counts ]; then
  mode=counts
  shift
fi
runs=${1:-5}
[ $# -gt 0 ] && shift
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null

out=$(mktemp)
trap 'rm -f "$out"' EXIT

if [ "$mode" = counts ]; then
  cmake --build build --target editor_count_bench -j"${MVT_JOBS:-4}" >/dev/null
  bundles=("" "$@")
  for _ in $(seq "$runs"); do
    for n in 1 2 4 8; do
      for i in "${!bundles[@]}"; do
        mark=""
        [ "$i" -gt 0 ] && mark="b$i:"
        for pause in 1 0; do
          env ${bundles[$i]:+MVT_EDITOR_BENCH_BUNDLE="${bundles[$i]}"} \
            xvfb-run -a -s "-screen 0 5600x1600x24" build/bench/editor_count_bench "$n" "$pause" \
            | sed "s/^/$mark/" >>"$out" || echo "editor_count_bench $n $pause ${mark:-built} failed" >&2
        done
      done
    done
  done
else
  later=${1:-3}
  cmake --build build --target editor_bench engine_floor -j"${MVT_JOBS:-4}" >/dev/null
  for _ in $(seq "$runs"); do
    xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/editor_bench "$later" >>"$out"
    xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/engine_floor 6 >>"$out"
  done
fi

awk '
  { values[$1] = values[$1] " " $2; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
  END {
    printf "%-34s %10s %10s %6s\n", "figure", "min", "median", "count"
    for (i = 1; i <= n; ++i) {
      k = order[i]; m = split(substr(values[k], 2), v, " ")
      for (a = 1; a <= m; ++a) for (b = a + 1; b <= m; ++b) if (v[b] + 0 < v[a] + 0) { t = v[a]; v[a] = v[b]; v[b] = t }
      med = (m % 2) ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
      printf "%-34s %10.3f %10.3f %6d\n", k, v[1], med, m
    }
  }' "$out"
