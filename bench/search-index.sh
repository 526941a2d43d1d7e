#!/usr/bin/env bash
# The first search after a start beside SQLite FTS5 at 1,000, 10,000 and
# 50,000 captures, and what the index costs in memory (bench/search-index/
# main.cpp tells what is timed), on three cores.
#
#   bench/search-index.sh [runs] [captures…]     (after scripts/build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/pictrove-search-bench"
[ -x "$bench" ] || { echo "Build first: scripts/build" >&2; exit 1; }
# The first three cores this process may run on.
cores=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | while IFS=- read -r from to; do
  seq "$from" "${to:-$from}"; done | head -3 | paste -sd,)
exec taskset -c "$cores" "$bench" "$@"
