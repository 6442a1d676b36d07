#!/usr/bin/env bash
# The list job side by side with a Scrapy spider doing the same work: the same generated shop of
# PAGES list pages (20 items each, GB18030) through the same sample-market proxy, WORKERS
# requests at a time, one SQLite transaction per page. Each program runs RUNS times, turn about,
# after one warm-up run each; the medians of wall seconds, CPU seconds (user + system) and peak
# RSS are printed with the ratios, and with a latency the wall time over the ideal
# PAGES x LATENCY_MS / WORKERS.
#
# The spider needs Debian's python3-scrapy, which is for this comparison only and no dependency
# of ShopHarvest; without it the script says how to install it and exits 0.
#
# With bench/fetch_floor built, the fetch-only floor of the same addresses is measured too.
#
# Usage: bench/compare_list_peer.sh [--runs N] [--build DIR] [PAGES=2000] [LATENCY_MS=0] [WORKERS=5]
#   --build DIR  the release tree holding shopharvest-cli and sample-market (build/release)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/bench_start.sh
. "$here/bench_start.sh"
BenchOptions 15 "$@"
set -- "${bench_args[@]}"
pages=${1:-2000} latency=${2:-0} workers=${3:-5}

RequireScrapy compare_list_peer
RequirePrograms compare_list_peer

# shellcheck source=bench/list_run.sh
. "$here/list_run.sh"
ListRunSetUp "$pages" "$latency"

run_peer() {
  rm -f "$work/peer.db"*
  PEER_WORKERS=$workers SPIDER_COMPRESSION=0 \
    Measure peer /usr/bin/python3 "$here/peer/scrapy_list_peer.py" "$port" "$work/peer.db"
  local rows
  rows=$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute(
    "select count(*) from baby").fetchone()[0])' "$work/peer.db")
  [ "$rows" -eq $((pages * 20)) ] || echo "compare_list_peer: the peer stored $rows rows" >&2
}

RunCli "$workers" >/dev/null
run_peer >/dev/null
cli_runs=() peer_runs=()
for _ in $(seq "$runs"); do
  cli_runs+=("$(RunCli "$workers")")
  peer_runs+=("$(run_peer)")
done

# The fetch-only floor: the addresses a list job asks for, asked again by a client that does
# nothing with the answers, with the same proxy and concurrency (the first page's answer, which
# the job waits for before it asks the others, is not waited for).
floor_s=""
if [ -x "$build/bench/fetch_floor" ]; then
  control=http://127.0.0.1:$port/__control
  curl -s -X POST -d '' "$control/clear" >/dev/null
  RunCli "$workers" >/dev/null
  curl -s "$control/requests" |
    python3 -c 'import json, sys; [print(json.loads(l)["url"]) for l in sys.stdin if l.strip()]' \
      >"$work/urls.txt"
  asked=$(wc -l <"$work/urls.txt")
  floor_runs=()
  for _ in $(seq "$runs"); do
    read -r answers seconds < <("$build/bench/fetch_floor" 127.0.0.1 "$port" "$workers" <"$work/urls.txt")
    # Failed requests would make a floor that is only fast failures.
    [ "$answers" -eq "$asked" ] || { echo "fetch_floor: $answers answers of $asked" >&2; exit 1; }
    floor_runs+=("$seconds")
  done
  floor_s=$(Median "${floor_runs[@]}")
  echo "fetch-only floor median $floor_s s ($asked answers)"
else
  echo "no $build/bench/fetch_floor: the floor is not measured (cmake --build --preset release)"
fi

echo "program       wall_s  cpu_s  rss_mb   (median of $runs; $pages pages, $latency ms," \
  "$workers workers)"
cli_line=$(Median "${cli_runs[@]}")
peer_line=$(Median "${peer_runs[@]}")
printf 'shopharvest  %s\nscrapy       %s\n' "$cli_line" "$peer_line"
read -r cw cc cr <<<"$cli_line"
read -r pw pc pr <<<"$peer_line"
awk -v cw="$cw" -v cc="$cc" -v cr="$cr" -v pw="$pw" -v pc="$pc" -v pr="$pr" 'BEGIN {
  printf "ratio shopharvest/scrapy: wall %.3f  cpu %.3f  rss %.3f\n", cw / pw, cc / pc, cr / pr }'
if [ -n "$floor_s" ]; then
  awk -v w="$cw" -v f="$floor_s" 'BEGIN { printf "shopharvest wall / floor: %.3f\n", w / f }'
fi
if [ "$latency" -gt 0 ]; then
  awk -v w="$cw" -v p="$pages" -v l="$latency" -v n="$workers" 'BEGIN {
    ideal = p * l / n / 1000
    printf "shopharvest wall vs ideal %.2f s: %.3f\n", ideal, w / ideal }'
fi
