#!/usr/bin/env bash
# The on-device AI features beside the reference command-line tools.
#
# Transcription: a 60 s clip (the LibriVox speech of pocketsphinx-testdata,
# repeated, under a test picture in an MP4 with AAC sound) transcribed by
# pictrove-transcribe-bench (sound extraction included) beside
# `pocketsphinx_continuous -infile` on the clip's own 16 kHz WAV. Prints both
# times (best of RUNS, 3) and how many words agree. Goal: at most its time,
# the same words.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-3}
build="$root/build"

transcription() {
  local bench="$build/bench/pictrove-transcribe-bench"
  [ -x "$bench" ] || { echo "Build first: cmake --build build --target pictrove-transcribe-bench" >&2; return 1; }
  local data=/usr/share/pocketsphinx/test/data/librivox
  [ -d "$data" ] || { echo "Install pocketsphinx-testdata" >&2; return 1; }
  work=$(mktemp -d "$build/bench-transcribe.XXXXXX")
  trap 'rm -rf "$work"' EXIT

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
  # The reference reads the clip's own sound, as it is in the movie.
  ffmpeg -v error -i "$work/clip.mp4" -vn -ar 16000 -ac 1 -c:a pcm_s16le "$work/clip.wav"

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
}

transcription
