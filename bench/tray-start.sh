#!/usr/bin/env bash
# Time from the process start to the tray icon shown, and resident memory at
# rest, Pictrove beside flameshot (both whole processes, started the same way)
# under Xvfb with a window manager and a tray of the bench's own
# (bench/TrayStart.cpp), which sees the dock request and the icon's first
# drawing as they happen. Runs are interleaved, Pictrove then flameshot, each
# in a home of its own that is kept between its runs, as after a first launch.
#
#   taskset -c 2-4 bench/tray-start.sh     (after scripts/build; RUNS=9 by default)
#   REST=3                                 seconds from the icon to the memory read
#   PICTROVE_BEFORE=DIR                    another bundle too, interleaved with both
#
# Needs xvfb, openbox and flameshot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bundle=${PICTROVE_BUNDLE:-$root/build/bundle}   # PICTROVE_BUNDLE=DIR times another build
app="$bundle/Pictrove"
bench=${PICTROVE_TRAY_BENCH:-$root/build/bench/pictrove-tray-start-bench}
peer=${FLAMESHOT:-$(command -v flameshot || true)}
runs=${RUNS:-9}
rest=${REST:-3}

if [ -z "${PICTROVE_BENCH_INSIDE:-}" ]; then
  for f in "$app" "$bench"; do [ -x "$f" ] || { echo "Build first: scripts/build ($f)" >&2; exit 1; }; done
  [ -n "$peer" ] || { echo "Install flameshot first." >&2; exit 1; }
  PICTROVE_BENCH_INSIDE=1 exec "$root/tests/with-xvfb" --screen 1920x1080x24 dbus-run-session -- "$0"
fi

work=$(mktemp -d "$root/build/bench-tray.XXXXXX")
source "$root/bench/cleanup.sh"
source "$root/bench/shortcut-times.sh"
source "$root/bench/stats.sh"

openbox >/dev/null 2>&1 & pids+=($!)
sleep 1

names=(pictrove flameshot)
programs=(pictrove "$work/pictrove" "$app" flameshot "$work/flameshot" "$peer")
if [ -n "${PICTROVE_BEFORE:-}" ]; then
  names+=(before)
  programs+=(before "$work/before" "$PICTROVE_BEFORE/Pictrove")
fi
for name in "${names[@]}"; do
  mkdir -p "$work/$name/.config" "$work/$name/run" "$work/$name/shots"
  chmod 700 "$work/$name/run"
done
mkdir -p "$work/flameshot/.config/flameshot"
for name in pictrove before; do
  mkdir -p "$work/$name/.config/pictrove"
  cat > "$work/$name/.config/pictrove/defaults.json" <<JSON
{"whatsNew.lastSeenVersion": "$(bundle_version "$bundle")", "preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": "$work/$name/shots"}}
JSON
done
cat > "$work/flameshot/.config/flameshot/flameshot.ini" <<INI
[General]
savePath=$work/flameshot/shots
showStartupLaunchMessage=false
checkForUpdates=false
INI

# One start of each first, not counted: the disk cache and both homes warm.
"$bench" 1 1 "${programs[@]}" >/dev/null
"$bench" "$runs" "$rest" "${programs[@]}" > "$work/runs"
sed 's/^/  run: /' "$work/runs" >&2

column_of() { awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$work/runs"; }
echo "tray start under Xvfb, $runs interleaved runs of each"
declare -A med=()
for name in "${names[@]}"; do
  shown=$(column_of "$name" 3 | stats)
  dock=$(column_of "$name" 2 | stats)
  stats_row "$name to tray icon shown" "$shown" "(dock request: median $(median_of "$dock") ms)"
  med[$name.shown]=$(median_of "$shown")
  for column in 4:rss 5:anon 6:file; do
    m=$(column_of "$name" "${column%%:*}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    med[$name.${column#*:}]=$m
  done
  awk -v r="${med[$name.rss]}" -v a="${med[$name.anon]}" -v f="${med[$name.file]}" -v n="$name" -v s="$rest" \
    'BEGIN { printf "  %-30s median %.1f MB resident, %.1f MB anonymous, %.1f MB file, %d s after the icon\n", n " at rest", r / 1024, a / 1024, f / 1024, s }'
done
awk -v ps="${med[pictrove.shown]}" -v fs="${med[flameshot.shown]}" -v pr="${med[pictrove.rss]}" -v fr="${med[flameshot.rss]}" \
    -v pa="${med[pictrove.anon]}" -v fa="${med[flameshot.anon]}" 'BEGIN {
  printf "  ratio of medians: tray icon %.2f× flameshot'"'"'s (goal ≤ 1); resident %.2f× (goal ≤ 1), anonymous %.2f×\n", ps / fs, pr / fr, pa / fa
}'
[ -n "${PICTROVE_BEFORE:-}" ] || exit 0
awk -v ps="${med[pictrove.shown]}" -v bs="${med[before.shown]}" -v pr="${med[pictrove.rss]}" -v br="${med[before.rss]}" \
    -v pa="${med[pictrove.anon]}" -v ba="${med[before.anon]}" 'BEGIN {
  printf "  against the other bundle: tray icon %.2f×, resident %.2f×, anonymous %.2f×\n", ps / bs, pr / br, pa / ba
}'
