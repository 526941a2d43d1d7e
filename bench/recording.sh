#!/usr/bin/env bash
# CPU time per recorded second and dropped frames (gaps between picture
# timestamps, by ffprobe) of Pictrove's recorder beside `ffmpeg -f x11grab`
# with the same encoder settings, at 1920×1080 and 3840×2160, 30 fps, under
# Xvfb with a window that keeps changing. Goal: no drops at 1080p30 on two
# cores, and at most 0.8× ffmpeg's CPU time.
#
#   bench/recording.sh              (after scripts/build; SECONDS_EACH=10 by default)
#
# Needs xvfb, openbox, ffmpeg (with ffprobe) and imagemagick.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/pictrove-recording-bench"
each=${SECONDS_EACH:-10}

if [ -z "${PICTROVE_BENCH_INSIDE:-}" ]; then
  [ -x "$bench" ] || { echo "Build first: scripts/build" >&2; exit 1; }
  export PICTROVE_BENCH_INSIDE=1
  exec xvfb-run -a -s "-screen 0 3840x2160x24" "$0" "$@"
fi

work=$(mktemp -d "$root/build/bench-recording.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

openbox >/dev/null 2>&1 &
pids+=($!)
# Something that moves: a window redrawn with a new picture several times a second.
ffmpeg -v error -f lavfi -i "testsrc2=size=1280x720:rate=30" -f xv -window_x 100 -window_y 100 Motion \
  >/dev/null 2>&1 &
pids+=($!)
sleep 1

# Frames whose timestamp follows the previous one by more than 1.5 frames.
drops() {
  ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 "$1" | sort -n |
    awk -v step="$(echo "1/30" | bc -l)" 'NR > 1 { gap = ($1 - last) / step; if (gap > 1.5) d += int(gap + 0.5) - 1 } { last = $1 } END { print d + 0 }'
}

printf "%-10s %-9s %12s %8s\n" size recorder "cpu s/s" drops
for size in 1920x1080 3840x2160; do
  w=${size%x*} h=${size#*x}
  ours=$("$bench" "$work/ours-$size.mp4" "$each" "$w" "$h")
  theirs=$( { /usr/bin/time -f "%U %S" ffmpeg -v error -f x11grab -framerate 30 -video_size "$size" -i "$DISPLAY" \
              -t "$each" -c:v libx264 -preset veryfast -crf 23 -bf 0 -g 60 -pix_fmt yuv420p \
              "$work/ffmpeg-$size.mp4" ; } 2>&1 | tail -1 | awk '{ print $1 + $2 }')
  ours_rate=$(echo "$ours / $each" | bc -l)
  theirs_rate=$(echo "$theirs / $each" | bc -l)
  printf "%-10s %-9s %12.3f %8s\n" "$size" pictrove "$ours_rate" "$(drops "$work/ours-$size.mp4")"
  printf "%-10s %-9s %12.3f %8s\n" "$size" ffmpeg "$theirs_rate" "$(drops "$work/ffmpeg-$size.mp4")"
  printf "%-10s ratio     %12.2f\n" "$size" "$(echo "$ours_rate / $theirs_rate" | bc -l)"
done
