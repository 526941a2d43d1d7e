#!/usr/bin/env bash
# The size of Save GIF's file beside ImageMagick's `convert -layers
# OptimizeTransparency` and `gifsicle -O3`, at the same frames: a mostly
# still terminal (xterm under Xvfb, typed into for about ten seconds),
# recorded by ffmpeg's x11grab, turned into a GIF at 15 frames a second with
# a long side of 720 (the Medium preset). Goal: Pictrove's file no larger
# than ImageMagick's.
#
#   bench/gif-size.sh              (after scripts/build; SECONDS_TYPED=10 by default)
#
# Needs xvfb, xterm, xdotool, ffmpeg, imagemagick and gifsicle.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/pictrove-gif-bench"
typed=${SECONDS_TYPED:-10}
rate=15
side=720

if [ -z "${PICTROVE_BENCH_INSIDE:-}" ]; then
  [ -x "$bench" ] || { echo "Build first: scripts/build" >&2; exit 1; }
  export PICTROVE_BENCH_INSIDE=1
  exec "$root/tests/with-xvfb" --screen 1280x720x24 "$0" "$@"
fi

work=$(mktemp -d "$root/build/bench-gif.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

xterm -geometry 160x45+0+0 -fa Monospace -fs 11 &
pids+=($!)
sleep 1.5
movie="$work/terminal.mp4"
ffmpeg -v error -f x11grab -framerate 30 -video_size 1280x720 -i "$DISPLAY" -t "$((typed + 1))" \
  -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p "$movie" &
recorder=$!
sleep 0.5
end=$((SECONDS + typed))
while [ "$SECONDS" -lt "$end" ]; do
  xdotool type --delay 90 "ls -la /usr/share/doc | head -n 20"
  xdotool key Return
  sleep 1
done
wait "$recorder"

read -r frames ours size < <("$bench" "$movie" "$work/pictrove.gif" "$rate" "$side")
w=${size%x*} h=${size#*x}
# The same frames for the others: the picture shown at i / rate, at the GIF's size.
mkdir "$work/frames"
ffmpeg -v error -i "$movie" -vf "fps=$rate:round=down,scale=$w:$h:flags=bicubic" -frames:v "$frames" \
  "$work/frames/%05d.png"
theirs_frames=$(ls "$work/frames" | wc -l)
delay=$(( (100 + rate / 2) / rate ))
/usr/bin/convert -delay "$delay" -loop 0 "$work"/frames/*.png -layers OptimizeTransparency "$work/imagemagick.gif"
/usr/bin/convert -delay "$delay" -loop 0 "$work"/frames/*.png "$work/plain.gif"
gifsicle -O3 "$work/plain.gif" -o "$work/gifsicle.gif"
size_of() { stat -c %s "$1"; }
mp4=$(size_of "$movie")

printf "%-34s %7s %12s %8s\n" "writer" frames bytes "× mp4"
row() { printf "%-34s %7s %12s %8.1f\n" "$1" "$2" "$3" "$(echo "$3 / $mp4" | bc -l)"; }
row "pictrove (Save GIF)" "$frames" "$ours"
row "convert -layers OptimizeTransparency" "$theirs_frames" "$(size_of "$work/imagemagick.gif")"
row "gifsicle -O3" "$theirs_frames" "$(size_of "$work/gifsicle.gif")"
printf "pictrove / imagemagick: %.2f   pictrove / gifsicle: %.2f\n" \
  "$(echo "$ours / $(size_of "$work/imagemagick.gif")" | bc -l)" "$(echo "$ours / $(size_of "$work/gifsicle.gif")" | bc -l)"
