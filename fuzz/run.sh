#!/usr/bin/env bash
# Builds and runs the libFuzzer targets (clang; the libraries with ASan, UBSan and the
# engine's coverage).
#
#   fuzz/run.sh build [DIR]        the fuzzing build only (default DIR: build-fuzz)
#   fuzz/run.sh short [DIR]        each target from its seed corpus and regression inputs,
#                                  a fixed seed, one long life (a fresh one can end a process
#                                  early, see fuzz/reload_address.cpp), FUZZ_SECONDS each
#                                  (default 40 for the plug-in, 25 for the others); the
#                                  committed corpus is not changed; fails on the first finding
#                                  and keeps it in fuzz/regressions/<target>/
#   fuzz/run.sh long [options]     a long run on all cores:
#        --workers N   processes in all (default: every core)
#        --minutes M   how long (default 60)
#        --out DIR     working corpus, findings and logs (default /tmp/kestrum-fuzz)
#      Each target runs in libFuzzer's fork mode, going on after a finding; the plug-in and
#      the radio module also in one long life (KESTRUM_FUZZ_LIFE=long). At the end every
#      finding is copied to fuzz/regressions/<target>/ (commit it: the replay tests then run
#      it in every build) and a summary gives executions, coverage and findings per run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-short}
shift || true

build() {
    local dir=$1
    CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DKESTRUM_FUZZ=ON \
        -DKESTRUM_TESTS=OFF -DKESTRUM_BENCHMARKS=OFF -DKESTRUM_WERROR=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$dir" --target plugin_fuzz radio_fuzz readers_fuzz plugin_replay \
        radio_replay readers_replay
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

case "$mode" in
build)
    build "${1:-$root/build-fuzz}"
    ;;
short)
    dir=${1:-$root/build-fuzz}
    build "$dir"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    for target in plugin radio readers; do
        seconds=${FUZZ_SECONDS:-$([[ $target == plugin ]] && echo 40 || echo 25)}
        mkdir -p "$work/$target"
        echo "fuzz: $target for ${seconds}s"
        if ! KESTRUM_FUZZ_LIFE=long "$dir/bin/${target}_fuzz" -seed=1 -max_total_time="$seconds" -timeout=30 \
            -close_fd_mask=1 -print_final_stats=1 -dict="$root/fuzz/dict/$target.dict" \
            -artifact_prefix="$work/" "$work/$target" "$root/fuzz/corpus/$target" \
            "$root/fuzz/regressions/$target" >"$work/$target.log" 2>&1; then
            tail -n 60 "$work/$target.log"
            for f in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
                [[ -e $f ]] || continue
                mkdir -p "$root/fuzz/regressions/$target"
                cp "$f" "$root/fuzz/regressions/$target/"
                echo "fuzz: finding kept as fuzz/regressions/$target/$(basename "$f")"
            done
            exit 1
        fi
        grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$target.log" | tail -n 1 || true
        grep -E 'stat::number_of_executed_units' "$work/$target.log" || true
    done
    ;;
long)
    workers=$(nproc) minutes=60 out=/tmp/kestrum-fuzz
    while (($#)); do
        case "$1" in
        --workers) workers=$2; shift 2 ;;
        --minutes) minutes=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
        esac
    done
    dir=$root/build-fuzz
    build "$dir"
    # Runs in the order they get a worker; the rest of the workers go by weight.
    runs=(${FUZZ_RUNS:-plugin radio readers plugin_long radio_long})
    declare -A weight=([plugin]=3 [radio]=2 [readers]=1 [plugin_long]=3 [radio_long]=2)
    declare -A forks=()
    n=$((workers < ${#runs[@]} ? workers : ${#runs[@]}))
    for ((i = 0; i < n; i++)); do forks[${runs[i]}]=1; done
    left=$((workers - n))
    while ((left > 0)); do
        for run in "${runs[@]}"; do
            for ((w = 0; w < ${weight[$run]} && left > 0; w++)); do
                forks[$run]=$((forks[$run] + 1))
                left=$((left - 1))
            done
        done
    done
    mkdir -p "$out"
    seconds=$((minutes * 60))
    pids=()
    for run in "${!forks[@]}"; do
        target=${run%_long}
        life=fresh
        [[ $run == *_long ]] && life=long
        mkdir -p "$out/corpus/$target" "$out/artifacts/$run"
        cp -n "$root/fuzz/corpus/$target"/* "$out/corpus/$target/" 2>/dev/null || true
        cp -n "$root/fuzz/regressions/$target"/* "$out/corpus/$target/" 2>/dev/null || true
        echo "fuzz: $run with ${forks[$run]} worker(s) for ${minutes} min, log $out/$run.log"
        (cd "$out/artifacts/$run" &&
            KESTRUM_FUZZ_LIFE=$life "$dir/bin/${target}_fuzz" -fork="${forks[$run]}" \
                -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -timeout=30 \
                -max_total_time="$seconds" -close_fd_mask=1 -print_final_stats=1 \
                -dict="$root/fuzz/dict/$target.dict" -artifact_prefix="$out/artifacts/$run/" \
                "$out/corpus/$target" >"$out/$run.log" 2>&1) &
        pids+=($!)
    done
    status=0
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    echo "fuzz: long run over (status $status); summary:"
    for run in "${!forks[@]}"; do
        target=${run%_long}
        last=$(grep -E '^#[0-9]+: cov: ' "$out/$run.log" | tail -n 1 || true)
        echo "  $run (${forks[$run]} worker(s)): ${last:-no progress line}"
        for f in "$out/artifacts/$run"/*; do
            [[ -f $f ]] || continue
            mkdir -p "$root/fuzz/regressions/$target"
            cp "$f" "$root/fuzz/regressions/$target/"
            # Whether the input alone, in a fresh life, shows the fault again.
            if "$dir/bin/${target}_replay" "$f" >/dev/null 2>&1; then
                again="does not fail alone in a fresh life"
            else
                again="fails alone in a fresh life"
            fi
            echo "    finding: fuzz/regressions/$target/$(basename "$f") ($again)"
        done
    done
    ;;
*)
    echo "usage: fuzz/run.sh build|short|long ..." >&2
    exit 2
    ;;
esac
