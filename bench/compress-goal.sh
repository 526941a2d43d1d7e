#!/usr/bin/env bash
# Compress to a size: the sizes the engine reaches beside ffmpeg's two-pass
# libx264 encode of the same recordings at the same three goals (ffmpeg given
# the goal's whole rate, less 5 % for the container, and 48 kb/s mono sound
# where the recording has sound).
#
#   bench/compress-goal.sh        (after building pictrove-compress-bench)
#
# Goal: every output of ours at or under its goal wherever ffmpeg's is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ours="$root/build/bench/pictrove-compress-bench"
[ -x "$ours" ] || { echo "Build first: cmake --build build --target pictrove-compress-bench" >&2; exit 1; }
work=$(mktemp -d "$root/build/bench-goal.XXXXXX")
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -v error -nostdin -y "$@"; }
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

echo "Making the recordings…"
# A small terminal-sized recording, text scrolling, 32 s, no sound.
ff -f lavfi -i "color=c=white:s=564x300:r=30" -t 32 \
   -vf "drawgrid=w=94:h=20:t=1:c=gray@0.4,drawtext=fontfile=$font:fontsize=14:fontcolor=black:x=30:y=h-mod(t*40\,h+40):text='git log --oneline and the build notes for Tuesday'" \
   -c:v libx264 -crf 23 "$work/terminal.mp4"
# A 720p page that scrolls, 20 s, no sound.
ff -f lavfi -i "color=c=white:s=1280x720:r=30" -t 20 \
   -vf "drawgrid=w=160:h=32:t=1:c=gray@0.3,drawtext=fontfile=$font:fontsize=22:fontcolor=black:x=60:y=h-mod(t*90\,h+300):text='int main(int argc, char** argv) { return compress(argv[1]); }'" \
   -c:v libx264 -crf 20 "$work/page720.mp4"
# Motion with sound, 540p, 15 s.
ff -f lavfi -i "testsrc2=s=960x540:r=30" -f lavfi -i "sine=f=440:r=48000" -t 15 \
   -c:v libx264 -crf 20 -c:a aac -b:a 128k "$work/motion540.mp4"

field() { python3 -c "import json,sys; print(json.loads(sys.argv[1])['$2'])" "$1"; }
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
has_sound() { [ -n "$(ffprobe -v error -select_streams a -show_entries stream=index -of csv=p=0 "$1")" ]; }

printf '%-11s %9s %9s | %9s %5s %-16s | %9s %8s\n' recording source goal ours "o/g" "last plan" ffmpeg "ff kb/s"
for clip in terminal:60000:100000:150000 page720:60000:100000:150000 motion540:250000:500000:1000000; do
  IFS=: read -r name g1 g2 g3 <<<"$clip"
  src="$work/$name.mp4"
  d=$(duration "$src")
  for goal in "$g1" "$g2" "$g3"; do
    result=$("$ours" "$src" "$goal" "$work/ours-$name-$goal.mp4")
    ours_b=$(field "$result" bytes)
    last="$(field "$result" lastWidth)x$(field "$result" lastHeight)@$(field "$result" lastVideoBitrate)"
    audio=(-an); sound=0
    if has_sound "$src"; then audio=(-c:a aac -b:a 48k -ac 1 -ar 44100); sound=48000; fi
    rate=$(python3 -c "print(max(int($goal * 8 * 0.95 / $d) - $sound, 1000))")
    ff -i "$src" -c:v libx264 -b:v "$rate" -pass 1 -passlogfile "$work/pass" -an -f mp4 /dev/null
    ff -i "$src" -c:v libx264 -b:v "$rate" -pass 2 -passlogfile "$work/pass" "${audio[@]}" \
       -movflags +faststart "$work/ffmpeg-$name-$goal.mp4"
    ff_b=$(stat -c %s "$work/ffmpeg-$name-$goal.mp4")
    python3 - "$name" "$(stat -c %s "$src")" "$goal" "$ours_b" "$last" "$ff_b" "$rate" <<'PY'
import sys
name, source, goal, ours, last, ffm, rate = sys.argv[1:]
goal, ours, ffm = int(goal), int(ours), int(ffm)
flag = "" if ours <= goal or ffm > goal else "   MISSED (ffmpeg reached it)"
print(f"{name:<11} {int(source):>9} {goal:>9} | {ours:>9} {ours/goal:5.2f} {last:<16} | {ffm:>9} {int(rate)/1000:8.1f}{flag}")
PY
  done
done
