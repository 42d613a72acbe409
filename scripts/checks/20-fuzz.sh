#!/usr/bin/env bash
# Fuzzes the two loaders of outside data, the plug-in state and the user preset file, with
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer, in a clang build of its own.
# Each target first runs once over its committed seeds (and any regressions), then explores for
# a bounded time. An input that fails is kept under the build folder; commit it to
# tests/fuzz/regressions/<state|preset>/ so that the ordinary core tests replay it.
#
# Environment: AURVEL_FUZZ_BUILD_DIR (default $AURVEL_ROOT/build-fuzz); AURVEL_FUZZ_SECONDS (time per
# target, default 60); and what lib/checks.sh reads.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
checks_init fuzz
build="${AURVEL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${AURVEL_FUZZ_SECONDS:-60}"

checks_need_commands clang++
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
checks_configure "$build" fuzzing -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DAURVEL_FUZZ=ON -DAURVEL_BUILD_BENCH=OFF
checks_make "$build" aurvel_fuzzers "fuzz targets" 2400

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

failures=0
fuzz() { # fuzz TARGET CORPUS-NAME
    local fuzzer="$build/tests/fuzz/aurvel_$1" name="$2"
    local seeds="$root/tests/fuzz/corpus/$name" regressions="$root/tests/fuzz/regressions/$name"
    local work="$build/fuzz-corpus/$name" artifacts="$build/fuzz-artifacts/$name"
    local inputs=("$seeds")
    [ -d "$regressions" ] && inputs+=("$regressions")
    mkdir -p "$work" "$artifacts"

    if ! timeout 300 "$fuzzer" -runs=0 -artifact_prefix="$artifacts/" "${inputs[@]}" >"$build/$name-seeds.log" 2>&1; then
        tail -40 "$build/$name-seeds.log"
        echo "FAIL: $1 over its seed corpus"
        return 1
    fi
    echo "ok: $1 runs over its $(find "${inputs[@]}" -type f | wc -l) seeds and regressions"

    if ! timeout $((seconds + 300)) "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=16384 -dict="$root/tests/fuzz/aurvel.dict" -artifact_prefix="$artifacts/" \
        -print_final_stats=1 "$work" "${inputs[@]}" >"$build/$name-fuzz.log" 2>&1; then
        tail -60 "$build/$name-fuzz.log"
        echo "FAIL: $1 found an input that breaks it (kept in $artifacts)"
        return 1
    fi
    echo "ok: $1 for ${seconds} s: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$name-fuzz.log" | grep -o '[0-9]*$') inputs"
}

# Each fuzzer runs on one thread, so the two run side by side; their reports follow in order.
fuzz StateFuzzer state >"$build/state-report.log" 2>&1 &
state_fuzzer=$!
fuzz PresetFileFuzzer preset >"$build/preset-report.log" 2>&1 &
preset_fuzzer=$!
wait "$state_fuzzer" || failures=$((failures + 1))
wait "$preset_fuzzer" || failures=$((failures + 1))
cat "$build/state-report.log" "$build/preset-report.log"

[ "$failures" -eq 0 ] || checks_fail "$failures fuzz target(s) failed"
checks_passed
