#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (and the sanitizers) and
# runs each one in turn for SECONDS seconds (default 60) on its corpus in
# fuzz/corpus/<name> (with fuzz/dict/<name>.dict when there is one, and the
# flags in fuzz/options/<name> after the common ones), one at a time. The
# slow targets (a board written and a door started per input) take inputs
# of any length from the start there: libFuzzer lets the length grow with
# the runs, and at a hundred runs a second they would stay short. Findings land in fuzz/findings/<target>; new inputs go to a
# scratch corpus, not into the repository.
#   fuzz/run_all.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")"
seconds=${1:-60}
shift || true
build=${KAVEL_FUZZ_BUILD:-../build-fuzz}
jobs=${KAVEL_FUZZ_JOBS:-4}
if ! command -v clang++ >/dev/null; then
  echo "clang++ is needed for the fuzz targets (scripts/install-deps --fuzz installs it)" >&2
  exit 1
fi
CXX=clang++ cmake -S .. -B "$build" -DKAVEL_FUZZ=ON -DKAVEL_SANITIZE=ON -DKAVEL_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in *_fuzz.cpp; do targets+=("${source%.cpp}"); done
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
status=0
for target in "${targets[@]}"; do
  scratch=$(mktemp -d)
  mkdir -p "findings/$target" "corpus/${target%_fuzz}"
  dict=()
  [ -f "dict/${target%_fuzz}.dict" ] && dict=(-dict="dict/${target%_fuzz}.dict")
  options=()
  [ -f "options/${target%_fuzz}" ] && read -r -a options < "options/${target%_fuzz}"
  echo "== $target: $seconds s"
  if ! "$build/fuzz/$target" "$scratch" "corpus/${target%_fuzz}" "${dict[@]}" -max_total_time="$seconds" -max_len=8192 \
      -timeout=20 -rss_limit_mb=4096 -artifact_prefix="findings/$target/" -print_final_stats=1 "${options[@]}"; then
    echo "== $target: finding in fuzz/findings/$target" >&2
    status=1
  fi
  rm -rf "$scratch"
done
exit $status
