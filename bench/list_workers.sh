#!/usr/bin/env bash
# The list job of shopharvest-cli with different numbers of page workers over the same
# generated shop (PAGES list pages of 20 items through sample-market with LATENCY_MS per
# answer). Each worker count runs RUNS times, the counts turn about, after one warm-up run;
# prints the medians of wall seconds, CPU seconds (user + system) and peak RSS per count, and
# with a latency the wall time over the ideal PAGES x LATENCY_MS / WORKERS.
#
# Usage: bench/list_workers.sh [--runs N] [--build DIR] [PAGES=2000] [LATENCY_MS=0] [WORKERS...=1 5 20]
#   --build DIR  the release tree holding shopharvest-cli and sample-market (build/release)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/bench_start.sh
. "$here/bench_start.sh"
BenchOptions 10 "$@"
set -- "${bench_args[@]}"
pages=${1:-2000} latency=${2:-0}
shift $(($# < 2 ? $# : 2))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 5 20)

RequirePrograms list_workers

# shellcheck source=bench/list_run.sh
. "$here/list_run.sh"
ListRunSetUp "$pages" "$latency"

RunCli "${counts[0]}" >/dev/null
declare -A results
for _ in $(seq "$runs"); do
  for count in "${counts[@]}"; do
    results[$count]+="$(RunCli "$count");"
  done
done

echo "workers  wall_s  cpu_s  rss_mb   (median of $runs; $pages pages, $latency ms)"
for count in "${counts[@]}"; do
  IFS=';' read -r -a lines <<<"${results[$count]}"
  line=$(Median "${lines[@]}")
  if [ "$latency" -gt 0 ]; then
    line+=$(awk -v w="${line%% *}" -v p="$pages" -v l="$latency" -v n="$count" 'BEGIN {
      printf "   vs ideal %.3f", w / (p * l / n / 1000) }')
  fi
  printf '%7s  %s\n' "$count" "$line"
done
