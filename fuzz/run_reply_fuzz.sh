#!/usr/bin/env bash
# Builds the reply reader's fuzz target with clang and runs it for a bounded
# time (seconds, default 600) on the corpus in fuzz/corpus. Findings land in
# fuzz/findings; new inputs in a scratch corpus, not in the repository.
set -euo pipefail
cd "$(dirname "$0")"
seconds=${1:-600}
build=${KAVEL_FUZZ_BUILD:-../build-fuzz}
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target reply_fuzz
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p findings
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
"$build/reply_fuzz" "$scratch" corpus -max_total_time="$seconds" -max_len=4096 \
  -artifact_prefix=findings/ -print_final_stats=1
