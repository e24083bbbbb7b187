#!/usr/bin/env bash
# Sets up, builds the plug-in, installs it to ~/.vst3 and renders a demo file
# through the installed copy with the project's own VST3 host.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh

build=build
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target Morvantine_VST3 mvt-host -j"$(nproc)"

bundle=$(find "$build/plugin" -type d -name Morvantine.vst3 | head -n 1)
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Morvantine.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "demo: installed $HOME/.vst3/Morvantine.vst3"

mkdir -p out
"$build/tools/mvt-host" render "$HOME/.vst3/Morvantine.vst3" --out out/demo.wav --rate 48000 --block 512 \
  --bpm 120 --seconds 8 \
  --set /Morvantine/Device=6 --set /Morvantine/Tape_Machine=6 --set /Morvantine/Wow_Flutter=0.6
echo "demo: listen to $root/out/demo.wav"
