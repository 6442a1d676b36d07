# shellcheck shell=bash
# The start the comparison scripts of bench/ share (sourced, not run): their options and the
# programs they need. The sourcing script sets $here (bench/) first and reads what these set.
# shellcheck disable=SC2154,SC2034

# Reads --runs N (default 3) and --build DIR (default build/release); -h prints lines 2 to $1
# of the script. Sets $runs, $build, $cli, $market and $bench_args, the arguments left.
BenchOptions() {
  local help_end=$1
  shift
  runs=3
  build="$here/../build/release"
  while [ $# -gt 0 ]; do
    case $1 in
      --runs) runs=$2; shift 2 ;;
      --build) build=$2; shift 2 ;;
      -h|--help) sed -n "2,${help_end}p" "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
      *) break ;;
    esac
  done
  bench_args=("$@")
  cli="$build/src/cli/shopharvest-cli"
  market="$build/tools/sample-market/sample-market"
}

# Without Debian's python3-scrapy, says how to install it and exits 0; $1 names the script.
RequireScrapy() {
  if ! /usr/bin/python3 -c 'import scrapy' 2>/dev/null; then
    echo "$1: the Scrapy peer needs Debian's python3-scrapy, which is not installed." >&2
    echo "  Install it for this comparison (it is no dependency of ShopHarvest):" >&2
    echo "    sudo apt-get install python3-scrapy" >&2
    exit 0
  fi
}

# Exits 1 when the command line, the sample market or /usr/bin/time is missing; $1 names the
# script.
RequirePrograms() {
  local program
  for program in "$cli" "$market" /usr/bin/time; do
    if [ ! -x "$program" ]; then
      echo "$1: $program is missing (build with: cmake --preset release &&" \
        "cmake --build --preset release; /usr/bin/time is Debian's time)" >&2
      exit 1
    fi
  done
}
