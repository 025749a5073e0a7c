#!/usr/bin/env bash
# Pictures of every window of the desktop program for the documentation.
# Starts tolmara under a virtual X server (Xvfb); the program opens each
# window in turn, saves it as a PNG into docs/screenshots/ and ends. It
# imports the bundled Genepop example with its sample sheet through
# File > Import... and runs the genetic distance distogram on it, for the pictures of the run, the
# results view and the graph.
#
#   scripts/screenshots.sh [build folder]     (default: build)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
program="$(realpath -m "$build/src/ui/tolmara")"
output="$root/docs/screenshots"

if [[ ! -x "$program" ]]; then
  echo "screenshots: $program not found; build the target tolmara first" >&2
  exit 1
fi
if ! command -v xvfb-run >/dev/null; then
  echo "screenshots: xvfb-run not found; run scripts/setup.sh" >&2
  exit 1
fi

mkdir -p "$output"
# A fixed locale and platform, so the pictures do not depend on the desktop
# they are made on.
export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=xcb
export TOLMARA_SCREENSHOT_DIR="$output"
# Names relative to the project folder, as the pictures show them.
cd "$root"
export TOLMARA_SCREENSHOT_IMPORT="examples/oaks.gen"
export TOLMARA_SCREENSHOT_SHEET="examples/oaks-samples.csv"
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" "$program"
echo "screenshots: saved in $output"
ls "$output"
