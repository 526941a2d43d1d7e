#!/usr/bin/env bash
# The engine's video compression beside the ffmpeg command given the same
# plan (size, rate, bit rates, libx264 High, 2 s key frames, AAC): time,
# bytes ÷ target and SSIM to the source scaled to the plan, with ratios.
#
#   bench/compress-video.sh        (after scripts/build)
#
# Goal: ffmpeg's time ÷ ours at least 1, SSIM within 0.01 of ffmpeg's, every
# output at or under its target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ours="$root/build/bench/pictrove-compress-bench"
[ -x "$ours" ] || { echo "Build first: scripts/build" >&2; exit 1; }
work=$(mktemp -d "$root/build/bench-compress.XXXXXX")
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -v error -nostdin -y "$@"; }

echo "Making the fixtures…"
# 1080p30 with motion and sound, 20 s.
ff -f lavfi -i "testsrc2=s=1920x1080:r=30" -f lavfi -i "sine=f=440:r=48000" -ac 2 -t 20 \
   -c:v libx264 -crf 14 -preset veryfast -c:a aac -b:a 192k "$work/motion1080.mp4"
# A screen-like 1440p clip: flat colour, text that scrolls, 15 s.
ff -f lavfi -i "color=c=white:s=2560x1440:r=30" -t 15 \
   -vf "drawgrid=w=160:h=48:t=1:c=gray@0.3,drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:fontsize=28:fontcolor=black:x=80:y=h-mod(t*120\,h+400):text='int main(int argc, char** argv) { return compress(argv[1]); }'" \
   -c:v libx264 -crf 14 -preset veryfast "$work/screen1440.mp4"

ssim() {  # ssim <output> <source> <w> <h>
  ffmpeg -v info -nostdin -i "$1" -i "$2" -lavfi "[1:v]scale=$3:$4:flags=bicubic[ref];[0:v][ref]ssim" -f null - 2>&1 |
    sed -n 's/.*All:\([0-9.]*\).*/\1/p' | tail -1
}
field() { python3 -c "import json,sys; print(json.loads(sys.argv[1])['$2'])" "$1"; }

printf '%-16s %10s | %8s %8s %6s | %8s %8s %6s | %6s %7s\n' clip target "ours s" "ours b/t" ssim "ffm s" "ffm b/t" ssim "time×" "Δssim"
for clip in motion1080 screen1440; do
  for target in 8000000 3000000; do
    src="$work/$clip.mp4"
    plan=$("$ours" "$src" "$target" "$work/ours-$clip-$target.mp4")
    w=$(field "$plan" width); h=$(field "$plan" height); fps=$(field "$plan" fps)
    vb=$(field "$plan" videoBitrate); ab=$(field "$plan" audioBitrate); ch=$(field "$plan" channels)
    ours_s=$(field "$plan" seconds); ours_b=$(field "$plan" bytes)
    gop=$(python3 -c "import math; print(max(1, math.floor(2 * $fps)))")
    audio=(-an)
    [ "$ab" -gt 0 ] && audio=(-c:a aac -b:a "$ab" -ar 44100 -ac "$ch")
    start=$(date +%s.%N)
    ff -i "$src" -vf "scale=$w:$h:flags=bicubic,fps=$fps,format=yuv420p" -c:v libx264 -profile:v high \
       -b:v "$vb" -g "$gop" "${audio[@]}" -movflags +faststart "$work/ffmpeg-$clip-$target.mp4"
    end=$(date +%s.%N)
    ff_s=$(python3 -c "print(round($end - $start, 3))")
    ff_b=$(stat -c %s "$work/ffmpeg-$clip-$target.mp4")
    ours_ssim=$(ssim "$work/ours-$clip-$target.mp4" "$src" "$w" "$h")
    ff_ssim=$(ssim "$work/ffmpeg-$clip-$target.mp4" "$src" "$w" "$h")
    python3 - "$clip" "$target" "$ours_s" "$ours_b" "$ours_ssim" "$ff_s" "$ff_b" "$ff_ssim" <<'PY'
import sys
clip, target, os_, ob, oss, fs, fb, fss = sys.argv[1:]
target = int(target)
print(f"{clip:<16} {target:>10} | {float(os_):8.2f} {int(ob)/target:8.3f} {float(oss):6.4f} | "
      f"{float(fs):8.2f} {int(fb)/target:8.3f} {float(fss):6.4f} | {float(fs)/float(os_):6.2f} {float(oss)-float(fss):+7.4f}"
      + ("" if int(ob) <= target else "   OVER TARGET"))
PY
  done
done
