#!/bin/sh
# Runs the packet build benchmark on a board of 10 and one of 40 conferences
# (13 MB and 32 MB of MESSAGES.DAT), so that the peak memory of both builds
# can be compared: it must not grow with the board.
#   bench/packet_build_bench.sh BUILD_DIR [RUNS]
# BUILD_DIR is a Release build made with -DKAVEL_BENCH=ON.
set -e
bench="$1/bin/bench_packet_build"
runs="${2:-3}"
[ -x "$bench" ] || { echo "usage: $0 BUILD_DIR [RUNS] (no $bench)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for conferences in 10 40; do
  "$bench" make "$work/board$conferences" "$conferences"
  i=0
  while [ "$i" -lt "$runs" ]; do
    echo "--- $conferences conferences, run $((i + 1))"
    "$bench" build "$work/board$conferences" "$conferences"
    i=$((i + 1))
  done
done
