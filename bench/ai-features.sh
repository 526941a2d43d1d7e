#!/bin/bash
# The on-device AI features beside the reference commands, run by hand.
# Copy Text: reading a 3840x2160 capture (loading included) beside the
# `tesseract` command on the same file; the median of the runs for each, and
# how many of tesseract's words we also read. Goal: at most half its time,
# the same words.
# Usage: bench/ai-features.sh [build-dir] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
cmake --build "$build" -j2 --target pictrove-copytext-bench >/dev/null
bench="$build/bench/pictrove-copytext-bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
now_ms() { date +%s%N | awk '{printf "%.1f\n", $1 / 1e6}'; }

echo "== Copy Text: 3840x2160 capture"
"$bench" make "$work/screen.png"
for _ in $(seq "$runs"); do
  "$bench" read "$work/screen.png" > "$work/ours.txt" 2>> "$work/ours.ms"
done
for _ in $(seq "$runs"); do
  start=$(now_ms)
  tesseract "$work/screen.png" stdout > "$work/theirs.txt" 2>/dev/null
  end=$(now_ms)
  echo "$start $end" | awk '{print $2 - $1}' >> "$work/theirs.ms"
done
ours=$(median < "$work/ours.ms")
theirs=$(median < "$work/theirs.ms")
words() { tr -cs '[:alnum:]' '\n' < "$1" | tr '[:upper:]' '[:lower:]' | sed '/^$/d' | sort -u; }
words "$work/ours.txt" > "$work/ours.words"
words "$work/theirs.txt" > "$work/theirs.words"
both=$(comm -12 "$work/ours.words" "$work/theirs.words" | wc -l)
total=$(wc -l < "$work/theirs.words")
echo "ours:      ${ours} ms (median of $runs)"
echo "tesseract: ${theirs} ms (median of $runs)"
echo "words:     $both of tesseract's $total also read by us"
awk -v o="$ours" -v t="$theirs" 'BEGIN { if (o <= t / 2) print "goal met: at most half the time"; else print "goal missed: more than half the time" }'
