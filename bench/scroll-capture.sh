#!/usr/bin/env bash
# A scrolling capture's grab, scroll and stitch against the real X server
# (Xvfb, 1920×1080) on a page 20 areas tall, beside stitching the same frames
# from memory. Goal: grabbing and scrolling take under half of a step.
#
#   bench/scroll-capture.sh [width height]     (after scripts/build; 1280 800 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/pictrove-scroll-bench"
[ -x "$bench" ] || { echo "Build first: scripts/build" >&2; exit 1; }
exec "$root/tests/with-xvfb" --screen 1920x1080x24 "$bench" "$@"
