#!/usr/bin/env bash
# Time from the full-screen shortcut to the PNG on disk on a private headless
# KDE Plasma (tests/Wayland/kde/kde-session.sh), beside Spectacle, Plasma's own
# tool, saving the same screen from its command line (`spectacle -b -n -f -o`,
# what Plasma's Print key starts). Pictrove runs as installed: the build's
# launcher entry, which names KWin's screenshot service, in the session's
# applications, so KWin grants it its service as it grants Spectacle. The
# screen shows a busy photo (bench/BenchContent.cpp) full screen; the runs
# are interleaved, Pictrove then Spectacle, RUNS (7) of each, each once
# Pictrove is idle. The goal: Pictrove no slower than Spectacle.
# Needs kde-spectacle (scripts/packages.d/wayland-kde.txt). SIZE=3840x2160
# for another output size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bundle=${PICTROVE_BUNDLE:-$root/build/bundle}   # PICTROVE_BUNDLE=DIR times another build
app="$bundle/Pictrove"
entry="$root/build/share/applications/dev.lumvik.pictrove.desktop"
cover="$root/build/tests/PictroveColourWindow"
content="$root/build/bench/pictrove-bench-content"
runs=${RUNS:-7}
size=${SIZE:-1920x1080}

if [ -z "${PICTROVE_BENCH_INSIDE:-}" ]; then
  for f in "$app" "$cover" "$content"; do
    [ -x "$f" ] || { echo "Build first: scripts/build ($f)" >&2; exit 1; }
  done
  [ -f "$entry" ] || { echo "Build first: scripts/build ($entry)" >&2; exit 1; }
  command -v spectacle >/dev/null || { echo "Install kde-spectacle (scripts/packages.d/wayland-kde.txt)" >&2; exit 1; }
  PICTROVE_BENCH_INSIDE=1 RUNS=$runs exec "$root/tests/Wayland/kde/kde-session.sh" -s "$size" -- "$0"
fi

source "$root/bench/stats.sh"
source "$root/bench/shortcut-times.sh"
work=$(mktemp -d "$HOME/bench-plasma.XXXXXX")
source "$root/bench/cleanup.sh"

"$content" photo "${size%x*}" "${size#*x}" "$work/photo.png"
mkdir -p "$XDG_CONFIG_HOME/pictrove" "$work/shots" "$XDG_DATA_HOME/applications"
# As installed: KWin's service cache, made anew, has the entry.
cp "$entry" "$XDG_DATA_HOME/applications/"
kbuildsycoca5 >/dev/null 2>&1
sleep 2
version=$(bundle_version "$bundle")
cat >"$XDG_CONFIG_HOME/pictrove/defaults.json" <<JSON
{"whatsNew.lastSeenVersion": "$version", "preferences.v1": {"hasCompletedOnboarding": true, "showQuickAccess": false, "saveFolderPath": "$work/shots"}}
JSON
"$app" >"$work/app.log" 2>&1 & app_pid=$!
pids+=($app_pid)
# Up once kglobalaccel holds its full-screen key.
for _ in $(seq 200); do
  gdbus call --session -d org.kde.kglobalaccel -o /kglobalaccel -m org.kde.KGlobalAccel.shortcut \
    "['pictrove', 'captureFullScreen', '', '']" 2>/dev/null | grep -q '\[[0-9]' && break
  sleep 0.05
done
sleep 3
if grep -q "the screenshot portal is asked" "$work/app.log"; then
  echo "KWin refused Pictrove its screenshot service: the times would be the portal's" >&2
  exit 1
fi

QT_QPA_PLATFORM=wayland "$cover" "$work/photo.png" 600000 >"$work/cover" 2>/dev/null &
pids+=($!)
for _ in $(seq 400); do grep -qx shown "$work/cover" && break; sleep 0.05; done
sleep 0.5

shopt -s nullglob
count() { local f=("$work/shots"/*.png); echo ${#f[@]}; }
pictrove_us=() press_us=() tool_us=()
for i in $(seq "$runs"); do
  settle "$app_pid"
  before=$(count)
  t0=${EPOCHREALTIME/./}
  # The input tool lingers after the key is in: the PNG may come first.
  "$KINPUT" key:leftctrl+leftshift+3 >/dev/null 2>&1 &
  key_pid=$!
  # A shortcut that makes no capture ends the runs, said so.
  until [ "$(count)" -gt "$before" ]; do
    [ $(( ${EPOCHREALTIME/./} - t0 )) -le 10000000 ] || { echo "The shortcut made no capture within 10 s" >&2; exit 1; }
    sleep 0.002
  done
  t1=${EPOCHREALTIME/./}
  wait "$key_pid" || true
  pictrove_us+=($(( t1 - t0 )))
  sleep 0.7
  settle "$app_pid"
  t0=${EPOCHREALTIME/./}
  spectacle -b -n -f -o "$work/spectacle-$i.png" >/dev/null 2>&1
  t1=${EPOCHREALTIME/./}
  [ -s "$work/spectacle-$i.png" ] || { echo "Spectacle saved nothing" >&2; exit 1; }
  tool_us+=($(( t1 - t0 )))
  # The input tool's whole run for a chord nothing binds: at most what the
  # press costs inside a Pictrove time.
  t0=${EPOCHREALTIME/./}; "$KINPUT" key:leftctrl+leftshift+f12 >/dev/null 2>&1; t1=${EPOCHREALTIME/./}
  press_us+=($(( t1 - t0 )))
  sleep 0.3
done
p=$(printf '%s\n' "${pictrove_us[@]}" | stats)
k=$(printf '%s\n' "${press_us[@]}" | stats)
t=$(printf '%s\n' "${tool_us[@]}" | stats)
ours_file=$(ls -t "$work/shots"/*.png | head -1)
echo "KDE Plasma (Wayland, $size), photo, $runs interleaved runs of each"
stats_row "Pictrove shortcut to PNG" "$p" "$(stat -c %s "$ours_file") bytes"
stats_row "spectacle -b -n -f -o" "$t" "$(stat -c %s "$work/spectacle-1.png") bytes"
stats_row "the input tool's run alone" "$k"
awk -v p="$(median_of "$p")" -v t="$(median_of "$t")" 'BEGIN {
  printf "  ratio of medians: Pictrove takes %.2f× the time of Spectacle (goal ≤ 1×)\n", p / t
}'
