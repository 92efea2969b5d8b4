#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when they are missing.
# Usage: scripts/deps.sh [build|test|web]   (test adds the tools the end-to-end tests use, and
# the web pages' tools; web adds emscripten and chromium)
set -euo pipefail

packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
  zlib1g-dev libsdl2-dev libx11-dev libxext-dev libsndfile1-dev help2man
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libdeflate-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev)
if [ "${1:-build}" = test ]; then
  packages+=(clang libclang-rt-14-dev xvfb xauth tmux lintian desktop-file-utils dpkg-dev
    fakeroot man-db groff-base bash-completion ffmpeg sox xdotool)
  packages+=(python3)  # examples/play.py, run by libkyrnplay's installed test
  packages+=(abigail-tools)  # abidiff: libkyrnplay's ABI against its baseline
  # The GStreamer element's tests: gst-inspect and gst-launch (tools), gst-discoverer and
  # gst-play (base-apps), wavenc (good), update-mime-database and gio for the MIME entry
  packages+=(gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-base-apps
    gstreamer1.0-plugins-good shared-mime-info libglib2.0-bin)
fi
# The web pages (scripts/build-web) and their tests in a headless browser; test builds them too.
if [ "${1:-build}" = web ] || [ "${1:-build}" = test ]; then
  packages+=(emscripten node-acorn nodejs chromium)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
