#!/usr/bin/env bash
# What automatic beautify adds to a screenshot: the time from the full-screen
# shortcut to the PNG on disk with automatic beautify off and on, on a
# 3840×2160 screen under Xvfb, beside ImageMagick making the same canvas
# (padding 64 on the Meadow gradient, no shadow) from the plain PNG.
#
#   bench/auto-beautify.sh          (after scripts/build; RUNS=10 for more runs)
#
# Prints the medians, the time beautify adds and its ratio to ImageMagick's.
# Goal: beautify adds at most a quarter of ImageMagick's time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app="$root/build/bundle/Pictrove"
runs=${RUNS:-5}

if [ -z "${PICTROVE_BENCH_INSIDE:-}" ]; then
  [ -x "$app" ] || { echo "Build first: scripts/build" >&2; exit 1; }
  export PICTROVE_BENCH_INSIDE=1
  exec "$root/tests/with-xvfb" --screen 3840x2160x24 dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d "$root/build/bench-beautify.XXXXXX")
source "$root/bench/cleanup.sh"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now() { date +%s%N; }

# A desktop with text and edges, so the PNG is not trivially small.
convert -size 3840x2160 gradient:'#172d25'-'#476c4e' \
  -fill '#f7f6f0' -draw 'roundrectangle 300,240 2300,1600 18,18' \
  -fill '#213a2b' -font DejaVu-Sans -pointsize 34 \
  -annotate +380,360 'Quarterly notes: shipping the capture flow, measuring it, and writing it down.' \
  "$work/desktop.png"
display -window root "$work/desktop.png" >/dev/null 2>&1 || true
openbox >/dev/null 2>&1 & pids+=($!)
trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 & pids+=($!)
sleep 1

# One application per setting, each with a home of its own; prints each
# shortcut-to-file time in milliseconds.
timed_runs() {
  local name=$1 beautify=$2 home="$work/$1"
  mkdir -p "$home/.config/pictrove" "$home/shots" "$home/run"
  chmod 700 "$home/run"
  cat > "$home/.config/pictrove/defaults.json" <<JSON
{"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": "$home/shots", "afterScreenshot": "save",
  "keepHistory": false,
  "beautify": {"enabled": $beautify, "autoApply": $beautify, "defaultPresetID": "6F1C2A10-0000-4000-8000-0000000000BB",
    "presets": [{"id": "6F1C2A10-0000-4000-8000-0000000000BB", "name": "Bench",
      "style": {"padding": 64, "background": "gradient:#EDF2E5,#B5D39B", "cornerRadius": 0, "shadow": 0,
                "size": "original"}}]}}}
JSON
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/run" "$app" >"$work/$name.log" 2>&1 &
  local pid=$!
  pids+=($pid)
  for _ in $(seq 200); do xdotool search --class '^Pictrove$' >/dev/null 2>&1 && break; sleep 0.05; done
  sleep 1
  for _ in $(seq "$runs"); do
    local before t0
    before=$(ls "$home/shots" | wc -l)
    t0=$(now)
    xdotool key --clearmodifiers ctrl+shift+3
    while [ "$(ls "$home/shots" | grep -vc '\.part$' || true)" -le "$before" ]; do sleep 0.005; done
    echo $(( ($(now) - t0) / 1000000 ))
    sleep 0.5
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

plain=$(timed_runs plain false | median)
beautified=$(timed_runs beautified true | median)
shot=$(ls "$work/plain/shots/"*.png | head -1)
size=$(identify -format '%wx%h' "$shot")
canvas="$(( ${size%x*} + 128 ))x$(( ${size#*x} + 128 ))"
magick_times=()
for i in $(seq "$runs"); do
  t0=$(now)
  convert -size "$canvas" gradient:'#EDF2E5'-'#B5D39B' "$shot" -geometry +64+64 -composite "$work/magick-$i.png"
  magick_times+=($(( ($(now) - t0) / 1000000 )))
done
magick=$(printf '%s\n' "${magick_times[@]}" | median)
added=$(awk -v a="$beautified" -v b="$plain" 'BEGIN { printf "%.0f", a - b }')
echo "screen 3840x2160, canvas $canvas, $runs runs each (medians)"
echo "shortcut to file, beautify off:  ${plain} ms"
echo "shortcut to file, beautify on:   ${beautified} ms"
echo "beautify adds:                   ${added} ms"
echo "ImageMagick, same canvas:        ${magick} ms"
awk -v a="$added" -v m="$magick" 'BEGIN { printf "ratio added / ImageMagick:       %.2f (goal at most 0.25)\n", a / m }'
