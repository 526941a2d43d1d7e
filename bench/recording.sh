#!/usr/bin/env bash
# CPU time per recorded second, frames delivered and the longest gap between
# two of them of Pictrove's recorder beside `ffmpeg -f x11grab` with the same
# encoder settings, at 1920×1080 and 3840×2160, 30 fps, under Xvfb with a
# window that keeps changing. Both files are counted from their own picture
# timestamps (ffprobe): ffmpeg keeps the time of each grab
# (-fps_mode passthrough), since its usual constant-rate output fills a grab
# it missed with a copy of the one before. ffmpeg makes up for grabs it
# missed with a burst of grabs a few milliseconds apart, Pictrove doesn't:
# "ticks" counts the 1/30 s ticks that have a picture, and "distinct" the
# frames that differ from the one before: a grab of a picture already
# grabbed fills a tick but shows nothing new. The runs are interleaved
# (RUNS of each). Goal: every frame at 1080p30 on two cores, and at most 0.8×
# ffmpeg's CPU time.
#
# Then how soon an area recording of the built application begins, with the
# computer's sound from a PulseAudio null sink a player renders far ahead
# into: from the border's first paint to the first picture, and from the
# mouse's release in the picker to the first picture, for the first
# recording after the start (cold) and the ones after it (warm, median). The
# application writes both times of each recording to PICTROVE_RECORDING_TIMES.
# The picker stays up PICK_SECONDS (0.6) before the drag, as a person's
# would; no countdown. Goal: border to first picture under 100 ms, cold and warm.
#
#   taskset -c 2-4 bench/recording.sh    (after scripts/build; SECONDS_EACH=10, RUNS=7 by default)
#
# Needs xvfb, openbox, trayer, xdotool, pulseaudio (with paplay), ffmpeg (with
# ffprobe and ffplay) and imagemagick.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/pictrove-recording-bench"
app="$root/build/bundle/Pictrove"
each=${SECONDS_EACH:-10}
runs=${RUNS:-7}
pick=${PICK_SECONDS:-0.6}

if [ -z "${PICTROVE_BENCH_INSIDE:-}" ]; then
  [ -x "$bench" ] && [ -x "$app" ] || { echo "Build first: scripts/build" >&2; exit 1; }
  export PICTROVE_BENCH_INSIDE=1
  exec "$root/tests/with-xvfb" --screen 3840x2160x24 "$0" "$@"
fi

work=$(mktemp -d "$root/build/bench-recording.XXXXXX")
source "$root/bench/cleanup.sh"

openbox >/dev/null 2>&1 &
pids+=($!)
# Something that moves: a window with a new picture 30 times a second
# (Xvfb has no XVideo, so ffplay draws it).
ffplay -v error -an -noborder -left 100 -top 100 -window_title Motion -f lavfi -i "testsrc2=size=1280x720:rate=30" \
  >/dev/null 2>&1 &
pids+=($!)
sleep 1

# "<frames> <ticks with a frame> <distinct pictures> <longest gap in ms>" of a
# file: the frames and ticks from its picture timestamps, the distinct
# pictures from its decoded frames (a frame the same as the one before, as a
# grab of a picture already grabbed decodes, is not counted).
delivered() {
  local distinct
  distinct=$(ffmpeg -v error -nostdin -i "$1" -map 0:v -f framemd5 - | grep -v '^#' | awk -F, '{ print $NF }' |
             awk '$1 != last { n++ } { last = $1 } END { print n + 0 }')
  ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 "$1" | sort -n |
    awk -v distinct="$distinct" 'NR > 1 && $1 - last > gap { gap = $1 - last } { last = $1; tick[int($1 * 30 + 0.5)] = 1 }
         END { printf "%d %d %d %.0f\n", NR, length(tick), distinct, gap * 1000 }'
}

# Each round records each size with each recorder in turn, so that a slow
# moment of the machine falls on both.
expected=$(echo "$each * 30 / 1" | bc)
results="$work/results"
: >"$results"
for round in $(seq "$runs"); do
  for size in 1920x1080 3840x2160; do
    w=${size%x*} h=${size#*x}
    rm -f "$work/ours-$size.mp4"  # the recorder replaces no file
    ours=$("$bench" "$work/ours-$size.mp4" "$each" "$w" "$h")
    theirs=$( { /usr/bin/time -f "%U %S" ffmpeg -v error -f x11grab -framerate 30 -video_size "$size" -i "$DISPLAY" \
                -t "$each" -c:v libx264 -preset veryfast -crf 23 -bf 0 -g 60 -pix_fmt yuv420p \
                -fps_mode passthrough -enc_time_base -1 -y "$work/ffmpeg-$size.mp4" ; } 2>&1 | tail -1 |
              awk '{ print $1 + $2 }')
    echo "$size pictrove $(echo "$ours / $each" | bc -l) $(delivered "$work/ours-$size.mp4")" >>"$results"
    echo "$size ffmpeg $(echo "$theirs / $each" | bc -l) $(delivered "$work/ffmpeg-$size.mp4")" >>"$results"
  done
done
python3 - "$results" "$runs" "$expected" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    size, recorder, cpu, frames, ticks, distinct, gap = line.split()
    rows.setdefault((size, recorder), []).append((float(cpu), int(frames), int(ticks), int(distinct), int(gap)))
runs, expected = int(sys.argv[2]), int(sys.argv[3])
print(f"{runs} interleaved runs of each; CPU seconds per recorded second (min, median, max); the rest medians,")
print(f"of {expected} pictures the screen showed; distinct: frames that differ from the one before")
print(f"{'size':<10} {'recorder':<9} {'cpu min':>8} {'median':>7} {'max':>7} {'frames':>7} {'ticks':>6} {'distinct':>9} {'longest gap':>12}")
for size in ("1920x1080", "3840x2160"):
    medians = {}
    for recorder in ("pictrove", "ffmpeg"):
        r = rows[(size, recorder)]
        cpu = sorted(v[0] for v in r)
        m = [statistics.median(v[k] for v in r) for k in range(5)]
        medians[recorder] = m
        print(f"{size:<10} {recorder:<9} {cpu[0]:>8.3f} {m[0]:>7.3f} {cpu[-1]:>7.3f} {m[1]:>7.0f} {m[2]:>6.0f} {m[3]:>9.0f} {m[4]:>9.0f} ms")
    o, t = medians["pictrove"], medians["ffmpeg"]
    print(f"{size:<10} ratio of medians: cpu {o[0] / t[0]:.2f}, frames {o[1] / t[1]:.2f}, ticks {o[2] / t[2]:.2f}, "
          f"distinct {o[3] / t[3]:.2f}, longest gap {o[4] / max(t[4], 1):.2f}")
PY

# --- How soon a recording begins -------------------------------------------
home="$work/home"
mkdir -p "$home/.config/pictrove" "$home/run" "$home/shots" "$home/pulse"
chmod 700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
  XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state"
export PULSE_SERVER="unix:$home/pulse/native"
exec {bus}< <(exec dbus-daemon --session --nofork --print-address=1)
pids+=($!)
read -r -u "$bus" DBUS_SESSION_BUS_ADDRESS
export DBUS_SESSION_BUS_ADDRESS
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
  -L "module-native-protocol-unix socket=$home/pulse/native auth-anonymous=1" \
  -L "module-null-sink sink_name=tone" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$home/pulse/native" ] && break; sleep 0.05; done
pactl set-default-sink tone >/dev/null
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=600" "$work/tone.wav"
paplay --device=tone "$work/tone.wav" >/dev/null 2>&1 &
pids+=($!)
trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
pids+=($!)

cat > "$home/.config/pictrove/defaults.json" <<JSON
{"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": "$home/shots",
 "recording": {"countdownSeconds": 0, "systemAudio": true, "microphone": false}}}
JSON
times="$work/recording-times"
PICTROVE_RECORDING_TIMES="$times" "$app" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do xdotool search --class '^Pictrove$' >/dev/null 2>&1 && break; sleep 0.05; done
sleep 2

releases=()
for run in $(seq 0 "$runs"); do
  before=$(ls "$home/shots" | wc -l)
  xdotool mousemove 1900 1100 key ctrl+shift+6
  for _ in $(seq 200); do xdotool search --onlyvisible --name '^Pictrove Picker$' >/dev/null 2>&1 && break; sleep 0.02; done
  sleep "$pick"
  xdotool mousemove 600 400 mousedown 1 mousemove 1200 800 mousemove 1800 1200 mouseup 1
  releases+=(${EPOCHREALTIME/./})
  sleep 2
  xdotool key ctrl+shift+6
  for _ in $(seq 600); do [ "$(ls "$home/shots" | wc -l)" -gt "$before" ] && break; sleep 0.05; done
  sleep 1
done

# "recording received=<border's first paint, µs> firstFrame=<µs>", a line per recording.
mapfile -t lines < "$times"
[ "${#lines[@]}" -eq $((runs + 1)) ] || {
  echo "expected $((runs + 1)) recordings, the application noted ${#lines[@]}:" >&2
  printf '  %s\n' "${lines[@]}" >&2
  ls -l "$home/shots" >&2
  exit 1
}
field() { awk -v k="$2" '{ for (i = 2; i <= NF; i++) { split($i, p, "="); if (p[1] == k) print p[2] } }' <<<"$1"; }
border_ms=() release_ms=()
for i in "${!lines[@]}"; do
  b=$(field "${lines[$i]}" received) f=$(field "${lines[$i]}" firstFrame)
  border_ms+=("$(echo "($f - $b) / 1000" | bc -l)")
  release_ms+=("$(echo "($f - ${releases[$i]}) / 1000" | bc -l)")
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo
echo "area recording start (picker up ${pick} s, no countdown; negative: the first picture came before the border)"
printf "  %-6s %26s %26s\n" "" "border paint → 1st picture" "mouse release → 1st picture"
printf "  %-6s %23.1f ms %23.1f ms\n" cold "${border_ms[0]}" "${release_ms[0]}"
printf "  %-6s %23.1f ms %23.1f ms   (median of %d)\n" warm \
  "$(printf '%s\n' "${border_ms[@]:1}" | median)" "$(printf '%s\n' "${release_ms[@]:1}" | median)" "$runs"
