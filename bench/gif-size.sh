#!/usr/bin/env bash
# Save GIF beside ffmpeg's palettegen/paletteuse, ImageMagick's
# `convert -layers Optimize` and `gifsicle -O3`, at the same frames: size,
# time and PSNR against the source frames. The movie is a desktop under
# Xvfb recorded by ffmpeg's x11grab for about ten seconds: a photographic
# wallpaper, a terminal in colour typed into and, halfway, a picture opened
# beside it; the GIF is 15 frames a second with a long side of 720 (the
# Medium preset). The source frames are ffmpeg's pictures of the movie at
# the GIF's times and size, which the others start from (Pictrove starts from
# the movie, as Save GIF does); every GIF is decoded
# by ffmpeg and compared with them in RGB by ffmpeg's psnr filter. Seconds
# and peak memory are /usr/bin/time's.
#
# Goal: Pictrove's file no larger than ImageMagick's, at 40 dB or more.
#
#   bench/gif-size.sh              (after scripts/build; SECONDS_TYPED=10 by default)
#   GIF_MOVIE=clip.mp4 bench/gif-size.sh     (the same steps on a movie of one's own)
#
# Needs xvfb, xterm, xdotool, ffmpeg, imagemagick, gifsicle, gnome-backgrounds, time and python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/pictrove-gif-bench"
typed=${SECONDS_TYPED:-10}
rate=15
side=720

if [ -z "${PICTROVE_BENCH_INSIDE:-}" ]; then
  [ -x "$bench" ] || { echo "Build first: scripts/build" >&2; exit 1; }
  export PICTROVE_BENCH_INSIDE=1
  [ -n "${GIF_MOVIE:-}" ] && exec "$0" "$@"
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

movie="$work/terminal.mp4"
if [ -n "${GIF_MOVIE:-}" ]; then
  cp -- "$GIF_MOVIE" "$movie"
else
  # A desktop as a recording mostly shows one: a photographic wallpaper, a
  # terminal in colour typed into, and halfway a picture opened beside it.
  wallpapers=/usr/share/backgrounds/gnome
  /usr/bin/convert "$wallpapers/adwaita-l.webp" -resize '1280x720!' "$work/wallpaper.png"
  /usr/bin/convert "$wallpapers/pixels-l.webp" -resize 480x270 "$work/picture.png"
  # (display sets the root window's picture and then answers 1)
  display -window root "$work/wallpaper.png" || true
  printf '%s\n' "PS1='\[\e[1;32m\]\u@bench\[\e[0m\]:\[\e[1;34m\]\w\[\e[0m\]\$ '" "alias ls='ls --color=always'" \
    >"$HOME/.bashrc"
  xterm -geometry 96x30+40+40 -fa Monospace -fs 11 -bg '#1e1e2e' -fg '#cdd6f4' -e bash &
  pids+=($!)
  sleep 1.5
  xdotool mousemove 200 200
  ffmpeg -v error -f x11grab -framerate 30 -video_size 1280x720 -i "$DISPLAY" -t "$((typed + 1))" \
    -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p "$movie" &
  recorder=$!
  sleep 0.5
  (
    sleep "$((typed / 2))"
    exec display -geometry +760+300 "$work/picture.png"
  ) &
  pids+=($!)
  end=$((SECONDS + typed))
  while [ "$SECONDS" -lt "$end" ]; do
    xdotool type --delay 90 "ls -la /usr/share/doc | head -n 20"
    xdotool key Return
    sleep 1
  done
  wait "$recorder"
fi

ff() { ffmpeg -v error -nostdin -y "$@"; }
# measure NAME COMMAND...: runs it, keeping its wall-clock seconds and peak memory in NAME.cost.
measure() {
  local name=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/$name.cost" "$@"
}

measure pictrove "$bench" "$movie" "$work/pictrove.gif" "$rate" "$side" >"$work/pictrove.out"
read -r frames _ size <"$work/pictrove.out"
w=${size%x*} h=${size#*x}

# The source frames: the picture showing at i / rate, converted and scaled
# as Save GIF does it (libswscale's area filter into BGRA).
mkdir "$work/frames"
ff -i "$movie" -vf "fps=$rate:round=up,scale=$w:$h:flags=area+accurate_rnd,format=bgra" -frames:v "$frames" \
  "$work/frames/%05d.png"
delay=$(((100 + rate / 2) / rate))

measure ffmpeg ffmpeg -v error -nostdin -framerate "$rate" -i "$work/frames/%05d.png" \
  -lavfi "split[a][b];[a]palettegen[p];[b][p]paletteuse" "$work/ffmpeg.gif"
measure imagemagick /usr/bin/convert -delay "$delay" -loop 0 "$work"/frames/*.png -layers Optimize \
  "$work/imagemagick.gif"
# gifsicle reads only GIFs: it optimises ffmpeg's.
measure gifsicle gifsicle -O3 "$work/ffmpeg.gif" -o "$work/gifsicle.gif"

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
for tool in pictrove ffmpeg imagemagick gifsicle; do
  case $tool in
    pictrove) label="pictrove (Save GIF, from the movie)" ;;
    ffmpeg) label="ffmpeg palettegen/paletteuse" ;;
    imagemagick) label="convert -layers Optimize" ;;
    gifsicle) label="ffmpeg's + gifsicle -O3" ;;
  esac
  file="$work/$tool.gif"
  read -r seconds kilobytes <"$work/$tool.cost"
  if [ "$tool" = gifsicle ]; then  # its input was ffmpeg's work
    read -r before peak <"$work/ffmpeg.cost"
    seconds=$(python3 -c "import sys; print(float(sys.argv[1]) + float(sys.argv[2]))" "$seconds" "$before")
    kilobytes=$((kilobytes > peak ? kilobytes : peak))
  fi
  count=$(gifsicle --info "$file" | sed -n 's/^\* .* \([0-9]*\) images\{0,1\}$/\1/p')
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$tool" "$label" "$count" "$(stat -c %s "$file")" "$seconds" "$kilobytes" \
    "$(psnr_of "$file")" >>"$rows"
done

python3 - "$rows" "$frames" "$(stat -c %s "$movie")" "$size" <<'PY'
import sys
rows = {}
for line in open(sys.argv[1]):
    tool, label, count, size, seconds, kilobytes, psnr = line.rstrip("\n").split("\t")
    rows[tool] = (label, int(count), int(size), float(seconds), int(kilobytes) / 1024, float(psnr))
frames, mp4, size = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
print(f"{frames} frames of {size} from a {mp4} byte movie; PSNR against those source frames")
print(f"{'writer':<36} {'frames':>6} {'bytes':>10} {'÷ ours':>7} {'seconds':>8} {'peak MB':>8} {'PSNR dB':>8}")
_, _, ours, ourSeconds, _, ourPsnr = rows["pictrove"]
for label, count, size, seconds, megabytes, psnr in rows.values():
    print(f"{label:<36} {count:>6} {size:>10} {size / ours:>7.2f} {seconds:>8.2f} {megabytes:>8.0f} {psnr:>8.2f}")
imagemagick = rows["imagemagick"][2]
print(f"goal: pictrove ÷ ImageMagick bytes {ours / imagemagick:.2f} (≤ 1), pictrove PSNR {ourPsnr:.2f} dB (≥ 40): "
      + ("met" if ours <= imagemagick and ourPsnr >= 40 else "NOT met"))
for tool in ("ffmpeg", "imagemagick", "gifsicle"):
    _, _, size, seconds, _, psnr = rows[tool]
    print(f"pictrove ÷ {tool}: bytes {ours / size:.2f}, seconds {ourSeconds / max(seconds, 0.01):.2f}, "
          f"PSNR {ourPsnr - psnr:+.2f} dB")
PY
