#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a while:
#   scripts/fuzz.sh [SECONDS]      (default 10 each)
# The targets that read with Qt (the settings file, ardel-servo's command
# line) are built in a second tree with Qt, build/fuzz-qt.
# Without clang it says so and does nothing: ./test runs the same targets on
# bounded random input instead.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not installed; the random-input runs in ./test cover the targets"
  exit 0
fi
plain=(ReceivePath RequestFramer ParameterFile SimOptions SerialAdapters)
withQt=(AppSettings CommandLine)
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DARDEL_FUZZ=ON -DARDEL_WITH_QT=OFF -DARDEL_TESTS=OFF -DARDEL_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "${plain[@]/#/libfuzzer_}"
cmake -S . -B build/fuzz-qt -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DARDEL_FUZZ=ON -DARDEL_WITH_QT=ON -DARDEL_TESTS=OFF -DARDEL_BENCH=OFF >/dev/null
if ! cmake --build build/fuzz-qt -j "$(nproc)" --target "${withQt[@]/#/libfuzzer_}"; then
  # The Qt parts need a clang that takes what GCC takes (clang 16 or later).
  echo "fuzz: the Qt parts do not build with this clang; the random-input runs in ./test cover ${withQt[*]}"
  withQt=()
fi
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
for target in "${plain[@]}" "${withQt[@]}"; do
  dir=build/fuzz
  [[ " ${withQt[*]} " == *" $target "* ]] && dir=build/fuzz-qt
  corpus=$dir/corpus-$target
  mkdir -p "$corpus"
  # Seed files, where a target has them, are read but never written to.
  seeds=()
  [ -d tests/fuzz/corpus/$target ] && seeds=(tests/fuzz/corpus/$target)
  # Parameter files of every register run to some 13 kB; the others read short input.
  maxlen=1024
  [ "$target" = ParameterFile ] && maxlen=65536
  echo "fuzz: $target for ${seconds}s"
  $dir/libfuzzer_$target -max_total_time="$seconds" -max_len=$maxlen -print_final_stats=1 \
    "$corpus" "${seeds[@]}" 2>&1 | grep -E '^(stat::number_of_executed_units|stat::new_units_added|#[0-9]+ *DONE)|ERROR|SUMMARY' || true
  # A crash leaves a crash- file and a non-zero status; rerun to surface it.
  $dir/libfuzzer_$target -runs=0 "$corpus" "${seeds[@]}" >/dev/null 2>&1
done
