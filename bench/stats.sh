# Sourced by the benches: summaries of times given one a line, in
# microseconds.
#
# stats: "min median max" in milliseconds of the lines on stdin.
stats() {
  sort -n | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f %.1f %.1f\n", v[1] / 1000, m / 1000, v[NR] / 1000 }'
}
# stats_row LABEL "min median max" [NOTE]: one line of a bench's table.
stats_row() {
  local label=$1 min med max
  read -r min med max <<<"$2"
  printf "  %-30s min %8.1f  median %8.1f  max %8.1f ms  %s\n" "$label" "$min" "$med" "$max" "${3:-}"
}
# median_of "min median max": the median.
median_of() { local a b c; read -r a b c <<<"$1"; echo "$b"; }
