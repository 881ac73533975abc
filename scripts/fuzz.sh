#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a while:
#   scripts/fuzz.sh [SECONDS]      (default 10 each)
# Without clang it says so and does nothing: ./test runs the same targets on
# bounded random input instead.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not installed; the random-input runs in ./test cover the targets"
  exit 0
fi
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DARDEL_FUZZ=ON -DARDEL_WITH_QT=OFF -DARDEL_TESTS=OFF -DARDEL_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target libfuzzer_ReceivePath libfuzzer_RequestFramer libfuzzer_ParameterFile
for target in ReceivePath RequestFramer ParameterFile; do
  corpus=build/fuzz/corpus-$target
  mkdir -p "$corpus"
  echo "fuzz: $target for ${seconds}s"
  build/fuzz/libfuzzer_$target -max_total_time="$seconds" -max_len=1024 -print_final_stats=1 \
    "$corpus" 2>&1 | grep -E '^(stat::number_of_executed_units|stat::new_units_added|#[0-9]+ *DONE)|ERROR|SUMMARY' || true
  # A crash leaves a crash- file and a non-zero status; rerun to surface it.
  build/fuzz/libfuzzer_$target -runs=0 "$corpus" >/dev/null 2>&1
done
