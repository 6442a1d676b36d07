#!/usr/bin/env bash
# The item job side by side with a Scrapy spider doing the same work without images: the first
# ITEMS on-sale items of sample-market's seed-1 world (those reached without a jump, as
# bench/item_job_bench.cpp takes them), item page, detail and description documents, one server,
# the same proxy and WORKERS. After a warm-up of each, RUNS (default 3) turn about: spider,
# program, spider, program ... Prints each run's wall s, CPU s (user+sys), peak RSS MB, the
# answers the server gave and the rows written; then the medians, the ratios program/spider and,
# with a latency, each one's wall / ideal (answers x latency / workers). Main, sale-property and
# description images are all switched off for the program, as the spider fetches none.
#
# The spider needs Debian's python3-scrapy, which is for this comparison only and no dependency
# of ShopHarvest; without it the script says how to install it and exits 0.
#
# Usage: bench/compare_item_peer.sh [--runs N] [--build DIR] [ITEMS=600] [LATENCY_MS=0] [WORKERS=10]
#   --build DIR  the release tree holding shopharvest-cli and sample-market (build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/bench_start.sh
. "$here/bench_start.sh"
BenchOptions 15 "$@"
set -- "${bench_args[@]}"
items=${1:-600} latency=${2:-0} workers=${3:-10}
RequireScrapy compare_item_peer
RequirePrograms compare_item_peer
work=$(mktemp -d "${TMPDIR:-/tmp}/itempeer.XXXXXX")
"$market" --seed 1 --expect >"$work/expect.json"
python3 - "$work/expect.json" "$items" >"$work/items.txt" <<'EOF'
import json, sys
on_sale = [i["address"] for i in json.load(open(sys.argv[1]))["items"]
           if i["page"] == "on_sale" and "jump" not in i]
print("\n".join(on_sale[:int(sys.argv[2])]))
EOF
"$market" --seed 1 --port 0 --latency-ms "$latency" >"$work/market.out" &
mpid=$!
trap 'kill $mpid 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q listening "$work/market.out" && break; sleep 0.1; done
port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$work/market.out")
control=http://127.0.0.1:$port/__control
export SHOPHARVEST_SECRET_STORE=file

rows() { # CSV file, header lines: the data rows of a UTF-16 tab-separated file
  python3 -c 'import csv, sys; print(sum(1 for _ in csv.reader(open(sys.argv[1], encoding="utf-16"),
    delimiter="\t")) - int(sys.argv[2]))' "$1" "$2"
}
measure() { # tag, csv, header lines, command...: prints "tag wall_s cpu_s rss_mb answers rows"
  local tag=$1 csv=$2 head=$3; shift 3
  curl -s -X POST -d '' "$control/clear" >/dev/null
  /usr/bin/time -f "%e %U %S %M" -o "$work/$tag.time" "$@" >"$work/$tag.out" 2>"$work/$tag.err"
  echo "$tag $(awk '{ printf "%.2f %.2f %d", $1, $2 + $3, $4 / 1024 }' "$work/$tag.time")" \
    "$(curl -s "$control/requests" | wc -l) $(rows "$csv" "$head")"
}
run_cli() {
  local home="$work/home.$1"
  rm -rf "$home"
  for setting in "ProxyOption UseProxy 2" "ProxyOption PServer 127.0.0.1" "ProxyOption PPort $port" \
    "WELCOME2 WelcomeNotice2 0" "UPDATEINFO DownLoadImage 0" "UPDATEINFO DownLoadImage_Wap 0" \
    "UPDATEINFO DownLoadImageMode 7" "SaleOption SaleImageMode 1"; do
    # shellcheck disable=SC2086
    "$cli" --home "$home" settings set $setting >/dev/null
  done
  # shellcheck disable=SC2046
  measure "program.$1" "$work/cli.$1.csv" 3 "$cli" --home "$home" download $(cat "$work/items.txt") \
    --save "$work/cli.$1.csv" --format 0 --threads "$workers" --yes
}
run_peer() {
  PEER_WORKERS=$workers measure "scrapy.$1" "$work/peer.$1.csv" 1 \
    /usr/bin/python3 "$here/peer/scrapy_item_peer.py" "$port" "$work/items.txt" "$work/peer.$1.csv"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_cli warm >/dev/null; run_peer warm >/dev/null
echo "run wall_s cpu_s rss_mb answers rows   ($items items, $latency ms, $workers workers, load $(cut -d' ' -f1-3 /proc/loadavg))"
for i in $(seq "$runs"); do run_peer "$i"; run_cli "$i"; done | tee "$work/runs"
# The fetch-only floor: the addresses the program's last run asked for, asked again by a client
# that does nothing with the answers, with the same proxy and concurrency.
floor_s=""
if [ -x "$build/bench/fetch_floor" ]; then
  curl -s "$control/requests" |
    python3 -c 'import json, sys; [print(json.loads(l)["url"]) for l in sys.stdin if l.strip()]' \
      >"$work/urls.txt"
  asked=$(wc -l <"$work/urls.txt")
  floor_s=$(for _ in $(seq "$runs"); do
    curl -s -X POST -d '' "$control/clear" >/dev/null
    read -r answers seconds < <("$build/bench/fetch_floor" 127.0.0.1 "$port" "$workers" <"$work/urls.txt")
    # Failed requests would make a floor that is only fast failures.
    [ "$answers" -eq "$asked" ] || { echo "fetch_floor: $answers answers of $asked" >&2; exit 1; }
    echo "$seconds"
  done | median)
  echo "fetch-only floor median $floor_s s ($(wc -l <"$work/urls.txt") answers)"
else
  echo "no $build/bench/fetch_floor: the floor is not measured (cmake --build --preset release)"
fi
for who in scrapy program; do
  line="$who median"
  for col in 2 3 4 5; do line="$line $(grep "^$who\." "$work/runs" | cut -d' ' -f"$col" | median)"; done
  echo "$line"
done | tee "$work/medians"
read -r _ _ pw pc pr pa <<<"$(grep '^scrapy' "$work/medians")"
read -r _ _ cw cc cr ca <<<"$(grep '^program' "$work/medians")"
awk -v floor="${floor_s:-0}" -v pw="$pw" -v pc="$pc" -v pr="$pr" -v pa="$pa" -v cw="$cw" -v cc="$cc" -v cr="$cr" -v ca="$ca" \
  -v lat="$latency" -v w="$workers" 'BEGIN {
    printf "ratio program/scrapy: wall %.3f cpu %.3f rss %.3f\n", cw / pw, cc / pc, cr / pr
    if (lat > 0) printf "wall/ideal: scrapy %.3f program %.3f\n", pw * 1000 * w / (pa * lat), cw * 1000 * w / (ca * lat)
    if (floor > 0) printf "program wall/floor: %.3f\n", cw / floor
  }'
python3 - "$work/cli.1.csv" "$work/peer.1.csv" <<'PY' # the columns both write, for 5 sampled items
import csv, sys
def table(path, head, first):  # the header's line, the first data line
    rows = list(csv.reader(open(path, encoding="utf-16"), delimiter="\t"))
    return {r[rows[head].index("num_id")]: dict(zip(rows[head], r)) for r in rows[first:]}
program, peer = table(sys.argv[1], 1, 3), table(sys.argv[2], 0, 1)
print("missing: program %d, scrapy %d" % (len(peer.keys() - program.keys()), len(program.keys() - peer.keys())))
for key in sorted(program.keys() & peer.keys())[::max(1, len(peer) // 5)][:5]:
    differ = [c for c in peer[key] if program[key][c] != peer[key][c]]
    print(key, "same" if not differ else "differ: " + "; ".join(
        "%s program %r scrapy %r" % (c, program[key][c][:60], peer[key][c][:60]) for c in differ))
PY
