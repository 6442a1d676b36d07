# shellcheck shell=bash
# Shared by the list job scripts of bench/ (sourced, not run): a generated shop served by
# sample-market, list runs of shopharvest-cli against it, and their measurement.
# The sourcing script sets $here (bench/), $cli and $market.
# shellcheck disable=SC2154

# Writes a shop of $1 pages under a temporary folder and serves it with $2 ms of latency;
# sets $work and $port. The server and the folder go when the script exits.
ListRunSetUp() {
  local pages=$1 latency=$2
  work=$(mktemp -d "${TMPDIR:-/tmp}/shopharvest-listbench.XXXXXX")
  python3 "$here/peer/make_bench_shop.py" "$work/root" "$pages"
  : >"$work/market.out"
  "$market" --port 0 --root "$work/root" --latency-ms "$latency" >"$work/market.out" &
  market_pid=$!
  trap 'kill "$market_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
  for _ in $(seq 100); do
    grep -q listening "$work/market.out" && break
    sleep 0.1
  done
  port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$work/market.out")
  if [ -z "$port" ]; then
    echo "list_run: sample-market did not start" >&2
    exit 1
  fi
  list_pages=$pages
  export SHOPHARVEST_SECRET_STORE=file
}

# Runs command... under /usr/bin/time; prints "wall_s cpu_s rss_mb".
Measure() {
  local tag=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/$tag.time" "$@" >"$work/$tag.out" 2>"$work/$tag.err"
  awk '{ printf "%.2f %.2f %.1f\n", $1, $2 + $3, $4 / 1024 }' "$work/$tag.time"
}

# One list job with $1 page workers into a fresh data folder; prints "wall_s cpu_s rss_mb".
RunCli() {
  local workers=$1 home="$work/home"
  rm -rf "$home" "$work/out"
  "$cli" --home "$home" settings set ProxyOption UseProxy 2 >/dev/null
  "$cli" --home "$home" settings set ProxyOption PServer 127.0.0.1 >/dev/null
  "$cli" --home "$home" settings set ProxyOption PPort "$port" >/dev/null
  "$cli" --home "$home" settings set UPDATEINFO AutoDetectMul 0 >/dev/null
  Measure cli "$cli" --home "$home" list "http://bench.taobao.com/search.htm?q=a" \
    --save "$work/out/bench.csv" --no --threads "$workers"
  local rows
  rows=$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute(
    "select count(*) from baby").fetchone()[0])' "$home/DB1.MDB")
  [ "$rows" -eq $((list_pages * 20)) ] || echo "list_run: the list job stored $rows rows" >&2
}

# The median of each column over lines of numbers given as arguments.
Median() {
  printf '%s\n' "$@" | awk '
    { for (i = 1; i <= NF; ++i) column[i, NR] = $i; if (NF > fields) fields = NF }
    END {
      for (i = 1; i <= fields; ++i) {
        n = 0
        for (r = 1; r <= NR; ++r) values[++n] = column[i, r]
        for (a = 1; a <= n; ++a)
          for (b = a + 1; b <= n; ++b)
            if (values[b] + 0 < values[a] + 0) { t = values[a]; values[a] = values[b]; values[b] = t }
        median = n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
        printf "%s%s", median, i < fields ? "  " : "\n"
      }
    }'
}
