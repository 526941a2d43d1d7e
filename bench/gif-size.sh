#!/usr/bin/env bash
# Save GIF beside ffmpeg's palettegen/paletteuse, ImageMagick's
# `convert -layers Optimize` and gifsicle's `-O3 --lossy`, from the same
# movie: size, time and PSNR against the source frames. The movie is ten
# seconds of moving content: a camera panning across a desktop of windows
# with text over a photo (bench/BenchContent.cpp draws it on the spot),
# 1280×720 at 30 frames a second in H.264 as a recording is; the GIF is 15
# frames a second with a long side of 720 (the Medium preset).
#
# Every writer is timed the same way, as whole processes from the movie to
# the GIF: Pictrove's Save GIF reads the movie itself, ffmpeg too, and
# ImageMagick and gifsicle, which read no movie, are timed with the ffmpeg
# run that makes their input (raw frames for ImageMagick, ffmpeg's GIF for
# gifsicle). The runs are interleaved, one of each in turn. The source
# frames are ffmpeg's pictures of the movie at the GIF's times and size;
# every GIF is decoded by ffmpeg and compared with them in RGB by ffmpeg's
# psnr filter. Peak memory is /usr/bin/time's.
#
# Goal: Pictrove's file no larger than ImageMagick's, at 40 dB or more.
#
#   bench/gif-size.sh              (after scripts/build; RUNS=7 by default)
#   GIF_MOVIE=clip.mp4 bench/gif-size.sh     (the same steps on a movie of one's own)
#
# Needs ffmpeg, imagemagick, gifsicle, time and python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/pictrove-gif-bench"
content="$root/build/bench/pictrove-bench-content"
runs=${RUNS:-7}
rate=15
side=720
for f in "$bench" "$content"; do [ -x "$f" ] || { echo "Build first: scripts/build ($f)" >&2; exit 1; }; done

work=$(mktemp -d "$root/build/bench-gif.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
source "$root/bench/stats.sh"

movie="$work/movie.mp4"
if [ -n "${GIF_MOVIE:-}" ]; then
  cp -- "$GIF_MOVIE" "$movie"
else
  # Across the desktop and down it in ten seconds, a new picture every frame.
  "$content" desktop 2560 1440 "$work/desktop.png"
  ffmpeg -v error -nostdin -loop 1 -framerate 30 -i "$work/desktop.png" -t 10 \
    -vf "crop=1280:720:x='t*128':y='t*72',format=yuv420p" -c:v libx264 -preset veryfast -crf 23 "$movie"
fi

ff() { ffmpeg -v error -nostdin -y "$@"; }

read -r frames _ size < <("$bench" "$movie" "$work/probe.gif" "$rate" "$side")
w=${size%x*} h=${size#*x}
delay=$(((100 + rate / 2) / rate))
# The frames as Save GIF takes them: the picture showing at i / rate,
# scaled by libswscale's area filter.
scaled="fps=$rate:round=up,scale=$w:$h:flags=area+accurate_rnd"

# The source frames the PSNR is measured against.
mkdir "$work/frames"
ff -i "$movie" -vf "$scaled,format=bgra" -frames:v "$frames" "$work/frames/%05d.png"

# run TOOL: one whole run of that writer from the movie to $work/TOOL.gif
# (which Save GIF, as it should, never replaces).
run() {
  rm -f "$work/$1.gif"
  case $1 in
    pictrove) "$bench" "$movie" "$work/pictrove.gif" "$rate" "$side" >/dev/null ;;
    ffmpeg) ff -i "$movie" -lavfi "$scaled,split[a][b];[a]palettegen[p];[b][p]paletteuse" -frames:v "$frames" \
              "$work/ffmpeg.gif" ;;
    imagemagick)
      rm -rf "$work/raw" && mkdir "$work/raw"
      ff -i "$movie" -vf "$scaled" -frames:v "$frames" "$work/raw/%05d.ppm"
      /usr/bin/convert -delay "$delay" -loop 0 "$work"/raw/*.ppm -layers Optimize "$work/imagemagick.gif" ;;
    gifsicle)
      ff -i "$movie" -lavfi "$scaled,split[a][b];[a]palettegen[p];[b][p]paletteuse" -frames:v "$frames" \
        "$work/gifsicle-in.gif"
      gifsicle -O3 --lossy=80 "$work/gifsicle-in.gif" -o "$work/gifsicle.gif" ;;
  esac
}
export -f run ff
export bench movie work rate side scaled frames delay
tools="pictrove ffmpeg imagemagick gifsicle"
declare -A took=() peak=()
for _ in $(seq "$runs"); do
  for tool in $tools; do
    /usr/bin/time -f '%e %M' -o "$work/$tool.cost" bash -c 'run "$1"' _ "$tool"
    read -r seconds kilobytes <"$work/$tool.cost"
    took[$tool]+="$(awk -v s="$seconds" 'BEGIN { printf "%d", s * 1e6 }') "
    peak[$tool]=$(( ${peak[$tool]:-0} > kilobytes ? ${peak[$tool]:-0} : kilobytes ))
  done
done

# Mean PSNR over every source frame, RGB, against the GIF frame showing at
# its middle as ffmpeg decodes the GIF: a writer may merge frames that look
# alike and lengthen their delay.
psnr_of() {
  local gif=$1 shown
  shown="$work/shown-$(basename "$gif" .gif)"
  mkdir -p "$shown/decoded"
  ff -i "$gif" -fps_mode passthrough "$shown/decoded/%05d.png"
  ffprobe -v error -select_streams v -show_entries packet=pts_time,duration_time -of csv=p=0 "$gif" \
    >"$shown/times"
  python3 - "$shown" "$frames" <<'PY'
import os, sys
shown, count = sys.argv[1], int(sys.argv[2])
rows = [line.strip().split(",") for line in open(os.path.join(shown, "times")) if line.strip()]
starts = [float(r[0]) for r in rows]
end = starts[-1] + float(rows[-1][1])
decoded = len(os.listdir(os.path.join(shown, "decoded")))
if decoded != len(starts):
    sys.exit(f"{shown}: {decoded} frames decoded of {len(starts)}")
i = 0
for k in range(count):
    t = starts[0] + (k + 0.5) * (end - starts[0]) / count
    while i + 1 < len(starts) and starts[i + 1] <= t:
        i += 1
    os.symlink(os.path.join(shown, "decoded", f"{i + 1:05d}.png"), os.path.join(shown, f"{k + 1:05d}.png"))
PY
  ffmpeg -v info -nostdin -framerate "$rate" -i "$shown/%05d.png" -framerate "$rate" -i "$work/frames/%05d.png" \
    -lavfi "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR .* average:\([0-9.inf]*\).*/\1/p' | tail -1
}

rows="$work/rows"
: >"$rows"
for tool in $tools; do
  case $tool in
    pictrove) label="pictrove (Save GIF)" ;;
    ffmpeg) label="ffmpeg palettegen/paletteuse" ;;
    imagemagick) label="ffmpeg frames + convert -layers Optimize" ;;
    gifsicle) label="ffmpeg's + gifsicle -O3 --lossy=80" ;;
  esac
  file="$work/$tool.gif"
  count=$(gifsicle --info "$file" | sed -n 's/^\* .* \([0-9]*\) images\{0,1\}$/\1/p')
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$tool" "$label" "$count" "$(stat -c %s "$file")" \
    "$(tr ' ' '\n' <<<"${took[$tool]}" | grep . | stats)" "${peak[$tool]}" "$(psnr_of "$file")" >>"$rows"
done

python3 - "$rows" "$frames" "$(stat -c %s "$movie")" "$size" "$runs" <<'PY'
import sys
rows = {}
for line in open(sys.argv[1]):
    tool, label, count, size, seconds, kilobytes, psnr = line.rstrip("\n").split("\t")
    low, mid, high = (float(v) / 1000 for v in seconds.split())
    rows[tool] = (label, int(count), int(size), (low, mid, high), int(kilobytes) / 1024, float(psnr))
frames, mp4, size, runs = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
print(f"{frames} frames of {size} from a {mp4} byte movie of moving content; {runs} interleaved runs of each,")
print("each a whole process from the movie; PSNR against the source frames")
print(f"{'writer':<42} {'frames':>6} {'bytes':>10} {'÷ ours':>7} {'min s':>7} {'median s':>8} {'max s':>7} "
      f"{'peak MB':>8} {'PSNR dB':>8}")
_, _, ours, ourSeconds, _, ourPsnr = rows["pictrove"]
for label, count, size, (low, mid, high), megabytes, psnr in rows.values():
    print(f"{label:<42} {count:>6} {size:>10} {size / ours:>7.2f} {low:>7.2f} {mid:>8.2f} {high:>7.2f} "
          f"{megabytes:>8.0f} {psnr:>8.2f}")
imagemagick = rows["imagemagick"][2]
print(f"goal: pictrove ÷ ImageMagick bytes {ours / imagemagick:.2f} (≤ 1), pictrove PSNR {ourPsnr:.2f} dB (≥ 40): "
      + ("met" if ours <= imagemagick and ourPsnr >= 40 else "NOT met"))
for tool in ("ffmpeg", "imagemagick", "gifsicle"):
    _, _, size, seconds, _, psnr = rows[tool]
    print(f"pictrove ÷ {tool}: bytes {ours / size:.2f}, ratio of median seconds {ourSeconds[1] / max(seconds[1], 0.01):.2f}, "
          f"PSNR {ourPsnr - psnr:+.2f} dB")
PY
