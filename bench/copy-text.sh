#!/usr/bin/env bash
# Copy Text beside the `tesseract` command, both as whole processes on the
# same PNG: ours is the application's reading (the file loaded while a text
# worker is started for it and loads its engines, the text read with language
# correction), theirs the command with its defaults, and beside it the
# command on one thread (OMP_THREAD_LIMIT=1), whose OpenMP teams don't
# busy-wait on a loaded machine: the same work on one core, the floor the
# processor time is held to. Runs by hand after a build, never from CTest:
#
#   taskset -c 2-4 bench/copy-text.sh        (RUNS=5 by default; about 7 minutes)
#
# Pages, each with the text drawn on it known: a 4K desktop of windows of
# text over a photo, a 1080p terminal of dense monospaced lines (lines so
# close that they make tall pieces) and a 4K document of dense prose.
# Runs alternate, ours then the two of theirs, RUNS times each; printed:
# wall-clock and processor (user + system) time, min/median/max, of each; the
# ratios of the medians against tesseract and against tesseract on one
# thread, in wall-clock and in processor time; and for each reader the words
# read right of those drawn and the words read that were never drawn (each
# as often as read beyond the times drawn).
# Goal: at most 0.4 x tesseract's wall time, no fewer words right, no more
# words added.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-5}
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

"$maker" make "$scratch/desktop.png" "$scratch/desktop.png.txt"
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
# column N of a times file: "min median max".
column() { cut -d' ' -f"$1" "$2" | stats; }
median() { local a b c; read -r a b c <<<"$1"; echo "$b"; }
row() { local a b c d e f; read -r a b c <<<"$2"; read -r d e f <<<"$3"
  printf '  %-22s wall %s / %s / %s s, processor %s / %s / %s s\n' "$1:" "$a" "$b" "$c" "$d" "$e" "$f"; }

for page in desktop terminal document; do
  png="$scratch/$page.png"
  : >"$scratch/ours.times"
  : >"$scratch/theirs.times"
  : >"$scratch/single.times"
  for _ in $(seq "$runs"); do
    timed "$scratch/ours.txt" "$ours" read "$png" >>"$scratch/ours.times"
    timed "$scratch/theirs.txt" tesseract "$png" stdout >>"$scratch/theirs.times"
    timed "$scratch/single.txt" env OMP_THREAD_LIMIT=1 tesseract "$png" stdout >>"$scratch/single.times"
  done
  ow=$(column 1 "$scratch/ours.times") oc=$(column 2 "$scratch/ours.times")
  tw=$(column 1 "$scratch/theirs.times") tc=$(column 2 "$scratch/theirs.times")
  sw=$(column 1 "$scratch/single.times") sc=$(column 2 "$scratch/single.times")
  echo "== $page ($(file -b "$png" | grep -o '[0-9]* x [0-9]*')), $runs interleaved runs of each, min / median / max"
  row ours "$ow" "$oc"
  row tesseract "$tw" "$tc"
  row "tesseract, 1 thread" "$sw" "$sc"
  awk -v ow="$(median "$ow")" -v oc="$(median "$oc")" -v tw="$(median "$tw")" -v tc="$(median "$tc")" \
      -v sw="$(median "$sw")" -v sc="$(median "$sc")" 'BEGIN {
    printf "  ours against tesseract: wall %.2fx (goal <= 0.40: %s), processor %.2fx\n", ow / tw,
      ow / tw <= 0.4 ? "met" : "NOT met", oc / tc
    printf "  ours against tesseract on 1 thread: wall %.2fx, processor %.2fx; ours kept %.1f cores busy, it %.1f\n",
      ow / sw, oc / sc, oc / ow, sc / sw }'
  read -r oright total oadded < <("$maker" score "$png.txt" "$scratch/ours.txt")
  read -r tright _ tadded < <("$maker" score "$png.txt" "$scratch/theirs.txt")
  read -r sright _ sadded < <("$maker" score "$png.txt" "$scratch/single.txt")
  awk -v n="$total" -v o="$oright" -v t="$tright" -v s="$sright" -v oa="$oadded" -v ta="$tadded" -v sa="$sadded" 'BEGIN {
    printf "  words right of the %d drawn: ours %d (%.1f %%), tesseract %d (%.1f %%), on 1 thread %d (%.1f %%)\n",
      n, o, 100 * o / n, t, 100 * t / n, s, 100 * s / n
    printf "  words added (read, never drawn): ours %d, tesseract %d, on 1 thread %d\n", oa, ta, sa }'
done
