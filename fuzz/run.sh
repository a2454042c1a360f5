#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one for a bounded
# number of inputs, starting from seeds made from the real assets.
#   FUZZ_RUNS=20000 (inputs per target)   FUZZ_SECONDS=60 (time cap per target)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
runs="${FUZZ_RUNS:-20000}"
seconds="${FUZZ_SECONDS:-60}"

cmake -S "$root/fuzz" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

for target in picture_block jpeg icon; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz: $target ($runs runs at most, ${seconds}s at most)"
  log="$build/$target.log"
  # New inputs go to the first folder; the seeds stay untouched.
  if ! "$build/fuzz_$target" -runs="$runs" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/crash-$target-" "$corpus" "$build/seeds/$target" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz: $target failed; the input is in $build/crash-$target-*" >&2
    exit 1
  fi
  grep -E "^(#[0-9]+ +DONE|Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb)" "$log" || tail -n 5 "$log"
done
echo "fuzz: all targets ran clean"
