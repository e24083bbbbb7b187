#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine (as root, or
# through sudo). Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git patch
  juce-modules-source faust
  libgtest-dev libbenchmark-dev
  libwebkit2gtk-4.1-dev
  xvfb xauth x11-utils imagemagick
  chromium
  clang libclang-rt-14-dev
  libasound2 libfontconfig1 libfreetype6 # what CI's pluginval links against
)
command -v node >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -d "$root/page/node_modules/playwright-core" ]; then
  npm ci --prefix "$root/page" --no-audit --no-fund
fi
