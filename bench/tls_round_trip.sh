#!/usr/bin/env bash
# An item job and a list job of shopharvest-cli over HTTPS through a link with a real round trip.
# sample-market and the program run in a network namespace of this script's own, where every
# packet between the program and the marketplace's port waits DELAY_MS on its way: tc netem on
# the namespace's loopback, or, on a kernel built without netem, bench/link/packet_delay.cpp
# holding the packets an iptables NFQUEUE rule hands it. A round trip is 2 x DELAY_MS.
#
# Each job runs "before" (the marketplace closes every connection after one answer: a new TCP
# connection, CONNECT tunnel and TLS handshake per request) and "after" (connections kept).
# The item job downloads the first ITEMS on-sale items of the seed-1 world (those reached without
# a jump) by their https:// addresses, without images; the list job reads a generated shop of
# PAGES list pages at https://bench.taobao.com/. The program trusts the marketplace's test
# authority through SHOPHARVEST_CA_FILE, with every certificate check on. With python3-scrapy
# installed, the Scrapy list peer does the same list job through the same link.
#
# For each run: wall s; the ideal, requests x round trip / workers, and wall / ideal; CPU s of
# the program (user + sys) and CPU ms per item or page; peak RSS; the requests and the distinct
# TCP connections the marketplace's request log shows, and the hosts they went to; rows stored.
# With RUNS > 1 the run of median wall time is shown for each case.
#
# Needs root: it makes a network namespace and sets tc or iptables in it. Without root, or when
# no delay can be set up, it says why and exits 0. Needs iproute2; the fallback delay needs
# iptables and libnetfilter-queue-dev and a C++ compiler (scripts/setup installs them all).
#
# Usage: sudo bench/tls_round_trip.sh [--runs N] [--build DIR] [--delay-ms MS] [--items N]
#          [--pages N] [--workers N] [--delay auto|netem|nfqueue] [--no-peer]
#   --runs N       runs of each case (1)          --delay-ms MS  one-way delay (30)
#   --items N      items of the item job (300)    --pages N      pages of the list job (200)
#   --workers N    workers of both jobs and the peer (10)
#   --delay KIND   how packets are delayed; auto tries netem first (auto)
#   --build DIR    the release tree holding shopharvest-cli and sample-market (build/release)
#   --no-peer      leave the Scrapy peer out
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/bench_start.sh
. "$here/bench_start.sh"
runs=1 build="$here/../build/release" delay_ms=30 items=300 pages=200 workers=10
delay_kind=auto peer=1 inside=0
args=("$@")
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --delay-ms) delay_ms=$2; shift 2 ;;
    --items) items=$2; shift 2 ;;
    --pages) pages=$2; shift 2 ;;
    --workers) workers=$2; shift 2 ;;
    --delay) delay_kind=$2; shift 2 ;;
    --no-peer) peer=0; shift ;;
    --inside) inside=1; shift ;;
    -h|--help) sed -n '2,32p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "tls_round_trip: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
build=$(cd "$build" 2>/dev/null && pwd || echo "$build")
cli="$build/src/cli/shopharvest-cli"
market="$build/tools/sample-market/sample-market"

# Outside: check what is needed, make the namespace and run the rest of this script in it.
if [ "$inside" -eq 0 ]; then
  RequirePrograms tls_round_trip
  if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null; then
    echo "tls_round_trip: needs root and iproute2 to make a network namespace of its own;" \
      "nothing was measured" >&2
    exit 0
  fi
  namespace="shopharvest-tls-$$"
  if ! ip netns add "$namespace" 2>/dev/null; then
    echo "tls_round_trip: could not make a network namespace; nothing was measured" >&2
    exit 0
  fi
  trap 'ip netns del "$namespace" 2>/dev/null || true' EXIT
  status=0
  ip netns exec "$namespace" bash "$0" --inside ${args[@]+"${args[@]}"} || status=$?
  exit "$status"
fi

# Inside the namespace from here on: nothing else listens here, so the port can be fixed
# before the delay rules that name it.
port=3128
round_trip_ms=$((2 * delay_ms))
work=$(mktemp -d "${TMPDIR:-/tmp}/shopharvest-tls.XXXXXX")
market_pid="" delay_pid=""
CleanUp() {
  [ -z "$market_pid" ] || kill "$market_pid" 2>/dev/null || true
  [ -z "$delay_pid" ] || kill "$delay_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap CleanUp EXIT
ip link set lo up

# netem on loopback, only for the packets to and from the marketplace's port (the marketplace
# relays each connection to its HTTP server on another loopback port, which must not wait).
SetUpNetem() {
  tc qdisc add dev lo root handle 1: prio bands 4 \
    priomap 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2>/dev/null || return 1
  tc qdisc add dev lo parent 1:4 handle 40: netem delay "${delay_ms}ms" limit 200000 \
    2>/dev/null || return 1
  tc filter add dev lo parent 1: protocol ip prio 1 u32 match ip dport "$port" 0xffff \
    flowid 1:4 || return 1
  tc filter add dev lo parent 1: protocol ip prio 1 u32 match ip sport "$port" 0xffff \
    flowid 1:4 || return 1
}

SetUpQueue() {
  local iptables
  for iptables in iptables iptables-legacy ""; do
    [ -n "$iptables" ] && command -v "$iptables" >/dev/null && break
  done
  if [ -z "$iptables" ] || [ ! -e /usr/include/libnetfilter_queue/libnetfilter_queue.h ] ||
    ! command -v c++ >/dev/null; then
    echo "tls_round_trip: the user-space delay needs iptables, libnetfilter-queue-dev and c++" >&2
    return 1
  fi
  c++ -O2 -std=c++20 -o "$work/packet_delay" "$here/link/packet_delay.cpp" \
    -lnetfilter_queue -lnfnetlink || return 1
  "$work/packet_delay" 0 "$delay_ms" >"$work/delay.out" 2>"$work/delay.err" &
  delay_pid=$!
  for _ in $(seq 50); do
    grep -q ready "$work/delay.out" && break
    sleep 0.1
  done
  grep -q ready "$work/delay.out" || { cat "$work/delay.err" >&2; return 1; }
  "$iptables" -w -t mangle -A OUTPUT -o lo -p tcp --dport "$port" \
    -j NFQUEUE --queue-num 0 || return 1
  "$iptables" -w -t mangle -A OUTPUT -o lo -p tcp --sport "$port" \
    -j NFQUEUE --queue-num 0 || return 1
}

delay_used=""
if [ "$delay_kind" != nfqueue ] && SetUpNetem; then
  delay_used="tc netem on loopback"
elif tc qdisc del dev lo root 2>/dev/null; [ "$delay_kind" != netem ] && SetUpQueue; then
  delay_used="user-space delay of an iptables NFQUEUE (this kernel has no netem)"
else
  echo "tls_round_trip: could not delay the link (no netem, no NFQUEUE); nothing was measured" >&2
  exit 0
fi

export SHOPHARVEST_SECRET_STORE=file
export SHOPHARVEST_CA_FILE="$work/market-ca.pem"

# The marketplace with its own request log; $1 "before" closes every connection after one answer.
StartMarket() {
  local mode=$1 log=$2 close=()
  [ "$mode" = before ] && close=(--close-connections)
  : >"$work/market.out"
  "$market" --port "$port" --seed 1 --root "$work/root" --log "$log" \
    --ca-file "$work/market-ca.pem" ${close[@]+"${close[@]}"} >"$work/market.out" 2>&1 &
  market_pid=$!
  for _ in $(seq 100); do
    grep -q listening "$work/market.out" && return 0
    sleep 0.1
  done
  echo "tls_round_trip: sample-market did not start: $(cat "$work/market.out")" >&2
  exit 1
}
StopMarket() {
  kill "$market_pid" 2>/dev/null || true
  wait "$market_pid" 2>/dev/null || true
  market_pid=""
}

# The inputs: the list job's shop, the item job's addresses.
python3 "$here/peer/make_bench_shop.py" "$work/root" "$pages"
"$market" --seed 1 --expect >"$work/expect.json"
python3 - "$work/expect.json" "$items" >"$work/items.txt" <<'EOF'
import json, sys
on_sale = [i["address"] for i in json.load(open(sys.argv[1]))["items"]
           if i["page"] == "on_sale" and "jump" not in i]
print("\n".join("https://" + a.split("://", 1)[-1] for a in on_sale[:int(sys.argv[2])]))
EOF
items=$(wc -l <"$work/items.txt")

# The round trip as a TCP connect sees it (SYN out, SYN-ACK back), median of 5.
StartMarket after "$work/check.log"
measured_rtt=$(python3 - "$port" <<'EOF'
import socket, sys, time
times = []
for _ in range(5):
    start = time.monotonic()
    socket.create_connection(("127.0.0.1", int(sys.argv[1]))).close()
    times.append((time.monotonic() - start) * 1000)
print("%.1f" % sorted(times)[2])
EOF
)
StopMarket

NewHome() {
  local home=$1 setting
  rm -rf "$home"
  for setting in "ProxyOption UseProxy 2" "ProxyOption PServer 127.0.0.1" \
    "ProxyOption PPort $port" "WELCOME2 WelcomeNotice2 0" "UPDATEINFO DownLoadImage 0" \
    "UPDATEINFO DownLoadImage_Wap 0" "UPDATEINFO DownLoadImageMode 7" \
    "SaleOption SaleImageMode 1" "UPDATEINFO AutoDetectMul 0"; do
    # shellcheck disable=SC2086
    "$cli" --home "$home" settings set $setting >/dev/null
  done
}
CountBaby() {
  python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute(
    "select count(*) from baby").fetchone()[0])' "$1"
}
CountCsvRows() { # the data rows of a UTF-16 tab-separated save file with 3 header lines
  python3 -c 'import csv, sys; print(sum(1 for _ in csv.reader(open(sys.argv[1], encoding="utf-16"),
    delimiter="\t")) - 3)' "$1"
}

# One run: $1 mode (before, after), $2 job (item, list), $3 program (shopharvest, scrapy).
# Prints "mode job program units requests connections hosts wall ideal ratio cpu cpu_ms rss rows".
RunCase() {
  local mode=$1 job=$2 program=$3 tag="$1.$2.$3" units rows
  local log="$work/$tag.log" home="$work/home"
  rm -f "$log" "$work/out.csv" "$work/peer.db"*
  [ "$program" = shopharvest ] && NewHome "$home"
  StartMarket "$mode" "$log"
  case $job.$program in
    item.shopharvest)
      units=$items
      # shellcheck disable=SC2046
      /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$cli" --home "$home" download \
        $(cat "$work/items.txt") --save "$work/out.csv" --format 0 --threads "$workers" --yes \
        >"$work/$tag.out" 2>&1 || true
      rows=$(CountCsvRows "$work/out.csv" 2>/dev/null || echo 0) ;;
    list.shopharvest)
      units=$pages
      /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$cli" --home "$home" list \
        "https://bench.taobao.com/search.htm?q=a" --save "$work/out.csv" --no \
        --threads "$workers" >"$work/$tag.out" 2>&1 || true
      rows=$(CountBaby "$home/DB1.MDB" 2>/dev/null || echo 0) ;;
    list.scrapy)
      units=$pages
      PEER_WORKERS=$workers SPIDER_COMPRESSION=0 PEER_SCHEME=https \
        /usr/bin/time -f "%e %U %S %M" -o "$work/time" /usr/bin/python3 \
        "$here/peer/scrapy_list_peer.py" "$port" "$work/peer.db" >"$work/$tag.out" 2>&1 || true
      rows=$(CountBaby "$work/peer.db" 2>/dev/null || echo 0) ;;
  esac
  StopMarket
  python3 - "$log" "$work/time" "$mode $job $program $units" "$rows" "$round_trip_ms" \
    "$workers" <<'EOF'
import json, sys
from urllib.parse import urlsplit
log, timing, head, rows, rtt, workers = sys.argv[1:7]
requests = [json.loads(line) for line in open(log, encoding="utf-8", errors="replace") if line.strip()]
connections = {r.get("connection", 0) for r in requests}
hosts = {urlsplit(r.get("url", "")).hostname for r in requests}
fields = open(timing).read().split()[-4:]  # a failed command's line comes before the figures
wall, cpu, rss = float(fields[0]), float(fields[1]) + float(fields[2]), int(fields[3]) / 1024
units = int(head.split()[3])
ideal = len(requests) * int(rtt) / 1000 / int(workers)
print("%s %d %d %d %.2f %.2f %.3f %.2f %.2f %.1f %s" % (
    head, len(requests), len(connections), len(hosts), wall, ideal,
    wall / ideal if ideal else 0, cpu, cpu * 1000 / units if units else 0, rss, rows))
EOF
}

cases=("item shopharvest" "list shopharvest")
if [ "$peer" -eq 1 ]; then
  if /usr/bin/python3 -c 'import scrapy' 2>/dev/null; then
    cases+=("list scrapy")
  else
    echo "tls_round_trip: the Scrapy peer needs Debian's python3-scrapy (no dependency of" \
      "ShopHarvest: apt-get install python3-scrapy); it is left out" >&2
  fi
fi

echo "link: $delay_used, ${delay_ms} ms each way, round trip ${round_trip_ms} ms" \
  "(a TCP connect took ${measured_rtt} ms); $workers workers; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "item job: $items items without images; list job: $pages pages of 20 items; all over https://"
header="mode job program units requests conns hosts wall_s ideal_s wall/ideal cpu_s cpu_ms/unit rss_mb rows"
echo "$header" >"$work/runs"
for i in $(seq "$runs"); do
  for mode in before after; do
    for case_ in "${cases[@]}"; do
      # shellcheck disable=SC2086
      RunCase "$mode" $case_ | tee -a "$work/runs" | sed "s/^/run $i: /" >&2
    done
  done
done

# The run of median wall time per case.
awk 'NR > 1 { key = $1 " " $2 " " $3; n[key]++; line[key, n[key]] = $0; wall[key, n[key]] = $8
              if (!(key in seen)) { seen[key] = 1; order[++keys] = key } }
  END {
    for (k = 1; k <= keys; ++k) {
      key = order[k]
      for (a = 1; a <= n[key]; ++a) idx[a] = a
      for (a = 1; a <= n[key]; ++a) for (b = a + 1; b <= n[key]; ++b)
        if (wall[key, idx[b]] + 0 < wall[key, idx[a]] + 0) { t = idx[a]; idx[a] = idx[b]; idx[b] = t }
      print line[key, idx[int((n[key] + 1) / 2)]]
    }
  }' "$work/runs" >"$work/medians"
echo
{ echo "$header"; cat "$work/medians"; } | column -t
if [ "$runs" -gt 1 ]; then echo "(each line: the run of median wall time of $runs)"; fi

# The issue's targets beside what was measured, for the item job with kept connections.
awk -v w="$workers" '$1 == "after" && $2 == "item" && $3 == "shopharvest" {
  printf "\nitem job, kept connections: wall/ideal %.3f (target <= 1.15); connections %d for" \
    " %d workers x %d hosts = %d (target <=); CPU %.2f ms per item (target < 3)\n",
    $10, $6, w, $7, w * $7, $12 }' "$work/medians"
if [ -s "$work/delay.err" ]; then cat "$work/delay.err" >&2; fi
