#!/usr/bin/env bash
# The on-device AI features beside the reference command-line tools, run by
# hand after scripts/build.
#
# Copy Text: reading a 3840x2160 desktop of windows with text over a photo
# beside the `tesseract` command on the same PNG file, in its usual OpenMP
# mode and on one thread (OMP_THREAD_LIMIT=1, which spends no processor time
# on threads that wait), all timed as whole processes, RUNS of each
# interleaved; and how many of the words drawn each reads right. Goal: at
# most 0.4× one-thread tesseract's time with as many words right.
#
# Transcription: a 60 s clip (the LibriVox speech of pocketsphinx-testdata,
# repeated, under a test picture in an MP4 with AAC sound) transcribed by
# pictrove-transcribe-bench (sound extraction included) beside
# `pocketsphinx_continuous -infile` on the clip's own 16 kHz WAV. Prints both
# times (best of RUNS) and how many words agree. Goal: at most its time, the
# same words.
#
#   taskset -c 2-4 bench/ai-features.sh    (RUNS=7 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-7}
build="$root/build"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" XDG_DATA_HOME="$scratch/data"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

source "$root/bench/stats.sh"

copy_text() {
  local work
  work=$(mktemp -d "$build/bench-copytext.XXXXXX")
  cmake --build "$build" -j2 --target pictrove-copytext-bench >/dev/null
  local bench="$build/bench/pictrove-copytext-bench"
  echo "== Copy Text: 3840x2160 desktop of windows over a photo"
  "$bench" make "$work/screen.png" "$work/drawn.txt"
  local ours=() theirs=() single=() t0 t1
  for _ in $(seq "$runs"); do
    t0=${EPOCHREALTIME/./}
    "$bench" read "$work/screen.png" >"$work/ours.txt"
    t1=${EPOCHREALTIME/./}
    ours+=($(( t1 - t0 )))
    t0=${EPOCHREALTIME/./}
    tesseract "$work/screen.png" stdout >"$work/theirs.txt" 2>/dev/null
    t1=${EPOCHREALTIME/./}
    theirs+=($(( t1 - t0 )))
    t0=${EPOCHREALTIME/./}
    OMP_THREAD_LIMIT=1 tesseract "$work/screen.png" stdout >"$work/single.txt" 2>/dev/null
    t1=${EPOCHREALTIME/./}
    single+=($(( t1 - t0 )))
  done
  local ours_stats theirs_stats single_stats
  ours_stats=$(printf '%s\n' "${ours[@]}" | stats)
  theirs_stats=$(printf '%s\n' "${theirs[@]}" | stats)
  single_stats=$(printf '%s\n' "${single[@]}" | stats)
  # Words right: of the words drawn, each as often as it was drawn, how many
  # a reader's text holds (lowercase, letters and digits).
  right() {
    python3 - "$work/drawn.txt" "$1" <<'PY'
import collections, re, sys
words = lambda path: collections.Counter(re.findall(r"[0-9a-z]+", open(path).read().lower()))
drawn, read = words(sys.argv[1]), words(sys.argv[2])
print(sum(min(n, read[w]) for w, n in drawn.items()), sum(drawn.values()))
PY
  }
  local ours_right theirs_right single_right drawn
  read -r ours_right drawn < <(right "$work/ours.txt")
  read -r theirs_right _ < <(right "$work/theirs.txt")
  read -r single_right _ < <(right "$work/single.txt")
  echo "$runs interleaved runs of each, whole processes reading the PNG file"
  stats_row "pictrove-copytext-bench read" "$ours_stats"
  stats_row "tesseract FILE stdout" "$theirs_stats"
  stats_row "tesseract on one thread" "$single_stats"
  awk -v o="$(median_of "$ours_stats")" -v t="$(median_of "$theirs_stats")" -v s="$(median_of "$single_stats")" \
      -v orr="$ours_right" -v tr="$theirs_right" -v sr="$single_right" -v d="$drawn" 'BEGIN {
    printf "  ratio of medians: %.2f× one-thread tesseract'"'"'s time (goal ≤ 0.4×), %.2f× its OpenMP mode\n", o / s, o / t
    printf "  words right of the %d drawn: pictrove %d (%.1f %%), tesseract %d (%.1f %%), on one thread %d (%.1f %%)\n",
      d, orr, 100 * orr / d, tr, 100 * tr / d, sr, 100 * sr / d
  }'
  rm -rf "$work"
}

transcription() {
  local bench="$build/bench/pictrove-transcribe-bench"
  [ -x "$bench" ] || { echo "Build first: cmake --build build --target pictrove-transcribe-bench" >&2; return 1; }
  local data=/usr/share/pocketsphinx/test/data/librivox
  [ -d "$data" ] || { echo "Install pocketsphinx-testdata" >&2; return 1; }
  local work
  work=$(mktemp -d "$build/bench-transcribe.XXXXXX")

  # The five clips with a second of silence after each, repeated to 60 s.
  local list="$work/list.txt"
  : >"$list"
  ffmpeg -v error -f lavfi -i anullsrc=r=16000:cl=mono -t 1 -c:a pcm_s16le "$work/gap.wav"
  while [ "$(wc -l <"$list")" -lt 60 ]; do
    for wav in "$data"/*.wav; do printf "file '%s'\nfile '%s'\n" "$wav" "$work/gap.wav" >>"$list"; done
  done
  ffmpeg -v error -f concat -safe 0 -i "$list" -t 60 -ar 16000 -ac 1 -c:a pcm_s16le "$work/speech.wav"
  ffmpeg -v error -f lavfi -i testsrc=size=1280x720:rate=30 -i "$work/speech.wav" -t 60 \
    -c:v libx264 -preset ultrafast -c:a aac -b:a 192k "$work/clip.mp4"
  # The reference reads the clip's own sound, as it is in the movie. Its WAV
  # header must be the plain 44 bytes: pocketsphinx_continuous skips just
  # that many, so ffmpeg's usual LIST chunk would be read as samples and
  # shift every chunk boundary, and with it where utterances end.
  ffmpeg -v error -i "$work/clip.mp4" -vn -ar 16000 -ac 1 -c:a pcm_s16le -bitexact -map_metadata -1 "$work/clip.wav"

  local best_ours="" best_theirs="" t
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$bench" "$work/clip.mp4" "$work/scratch" >"$work/ours.txt" 2>/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best_ours" ] || [ "$(echo "$t < $best_ours" | bc)" = 1 ]; then best_ours=$t; fi
    start=$(date +%s.%N)
    pocketsphinx_continuous -infile "$work/clip.wav" -logfn /dev/null >"$work/theirs.txt" 2>/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best_theirs" ] || [ "$(echo "$t < $best_theirs" | bc)" = 1 ]; then best_theirs=$t; fi
  done

  tr -s ' \n' '\n\n' <"$work/ours.txt" | grep -v '^$' >"$work/ours.words" || true
  tr -s ' \n' '\n\n' <"$work/theirs.txt" | grep -v '^$' >"$work/theirs.words" || true
  local ours theirs differing
  ours=$(wc -l <"$work/ours.words")
  theirs=$(wc -l <"$work/theirs.words")
  differing=$(diff "$work/ours.words" "$work/theirs.words" | grep -c '^[<>]' || true)
  printf 'transcription of 60 s: pictrove %.2f s (extraction included), pocketsphinx_continuous %.2f s\n' \
    "$best_ours" "$best_theirs"
  printf 'words: pictrove %d, pocketsphinx_continuous %d, lines differing %d\n' "$ours" "$theirs" "$differing"
  if [ "$(echo "$best_ours <= $best_theirs" | bc)" = 1 ] && [ "$differing" = 0 ]; then
    echo "transcription goal: met"
  else
    echo "transcription goal: missed"
  fi
  rm -rf "$work"
}

copy_text
echo
echo "== Transcription: 60 s clip"
transcription
