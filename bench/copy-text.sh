#!/usr/bin/env bash
# Copy Text beside the `tesseract` command, both as whole processes on the
# same PNG: ours is the application's reading (the file loaded while a text
# worker is started for it and loads its engines, the text read with language
# correction), theirs the
# command with its defaults, and beside it the command on one thread
# (OMP_THREAD_LIMIT=1), whose OpenMP teams don't busy-wait on a loaded
# machine. Runs by hand after a build, never from CTest:
#
#   taskset -c 2-4 bench/copy-text.sh        (RUNS=7 by default)
#
# Pages: the synthetic 4K screen (windows of prose, code, a table, a chart), a
# 1080p terminal of dense monospaced lines (lines so close that they make
# tall pieces) and a 4K document of dense prose.
# Runs alternate, ours then the two of theirs, RUNS times each; printed: wall-clock
# min/median/max, processor time over wall time for ours (how many cores it
# kept busy), the ratio of medians, and for pages whose whole text is known,
# the words read right against the text that was drawn.
# Goal: at most 0.4 x tesseract's wall time, no fewer words right.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-7}
build="$root/build"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" \
  XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

cmake --build "$build" -j2 --target pictrove-copytext-bench pictrove-copytext-worker-bench >/dev/null
maker="$build/bench/pictrove-copytext-bench"
# OURS: another build of the reader to time in its place (one from before a change).
ours=${OURS:-"$build/bench/pictrove-copytext-worker-bench"}

"$maker" make "$scratch/screen.png"
"$maker" make-terminal "$scratch/terminal.png" 1
"$maker" make-document "$scratch/document.png" 2

# Seconds of wall clock and of processor (user + system) of one command.
timed() {
  local out=$1
  shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%U %S" -o "$scratch/cpu" "$@" >"$out" 2>/dev/null
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" '{ printf "%.3f %.3f\n", (e - s) / 1e9, $1 + $2 }' "$scratch/cpu"
}

stats() { sort -n | awk '{ a[NR] = $1 } END { printf "%.3f %.3f %.3f\n", a[1], (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2, a[NR] }'; }

for page in screen terminal document; do
  png="$scratch/$page.png"
  : >"$scratch/ours.times"
  : >"$scratch/theirs.times"
  : >"$scratch/single.times"
  for _ in $(seq "$runs"); do
    timed "$scratch/ours.txt" "$ours" read "$png" >>"$scratch/ours.times"
    timed "$scratch/theirs.txt" tesseract "$png" stdout >>"$scratch/theirs.times"
    timed /dev/null env OMP_THREAD_LIMIT=1 tesseract "$png" stdout >>"$scratch/single.times"
  done
  read -r omin omed omax < <(cut -d' ' -f1 "$scratch/ours.times" | stats)
  read -r tmin tmed tmax < <(cut -d' ' -f1 "$scratch/theirs.times" | stats)
  read -r smin smed smax < <(cut -d' ' -f1 "$scratch/single.times" | stats)
  read -r _ ocpu _ < <(cut -d' ' -f2 "$scratch/ours.times" | stats)
  echo "== $page ($(file -b "$png" | grep -o '[0-9]* x [0-9]*'))"
  printf '  ours:                 %s / %s / %s s (min / median / max), %.1f cores busy\n' "$omin" "$omed" "$omax" \
    "$(echo "$ocpu / $omed" | bc -l)"
  printf '  tesseract:            %s / %s / %s s\n' "$tmin" "$tmed" "$tmax"
  printf '  tesseract, 1 thread:  %s / %s / %s s\n' "$smin" "$smed" "$smax"
  ratio=$(echo "$omed / $tmed" | bc -l)
  printf '  ratio of medians: %.2f x tesseract (goal <= 0.40: %s), %.2f x tesseract on 1 thread\n' "$ratio" \
    "$(awk -v r="$ratio" 'BEGIN { print (r <= 0.4) ? "met" : "NOT met" }')" "$(echo "$omed / $smed" | bc -l)"
  if [ -f "$png.txt" ]; then
    read -r oright total < <("$maker" score "$png.txt" "$scratch/ours.txt")
    read -r tright _ < <("$maker" score "$png.txt" "$scratch/theirs.txt")
    printf '  words right of the %d drawn: ours %d (%.1f %%), tesseract %d (%.1f %%)\n' "$total" "$oright" \
      "$(echo "100 * $oright / $total" | bc -l)" "$tright" "$(echo "100 * $tright / $total" | bc -l)"
  fi
done
