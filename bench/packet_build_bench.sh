#!/bin/sh
# Runs the packet build benchmark over boards of 10k to 23k messages in 10
# to 200 conferences, so that the ratio to the reference and the peak
# memory can be read across the range (the memory must not grow with the
# board).
#   bench/packet_build_bench.sh BUILD_DIR [RUNS]   (pairs of runs, 7)
# BUILD_DIR is a Release build made with -DKAVEL_BENCH=ON.
set -e
bench="$1/bin/bench_packet_build"
runs="${2:-7}"
[ -x "$bench" ] || { echo "usage: $0 BUILD_DIR [RUNS] (no $bench)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# conferences x messages each: 10k and 23k messages in 10, 40 and 200.
for shape in 10x1000 10x2300 40x250 40x575 200x50 200x115; do
  conferences=${shape%x*}
  messages=${shape#*x}
  "$bench" make "$work/$shape" "$conferences" "$messages"
  echo "--- $conferences conferences x $messages messages"
  "$bench" build "$work/$shape" "$conferences" "$messages" "$runs"
  rm -rf "${work:?}/$shape"
done
