#!/usr/bin/env bash
# Runs one fuzz target for a while on its corpus.
#
#   fuzz/run.sh TARGET SECONDS [extra libFuzzer flags...]
#
# Builds the clang fuzz configuration in build/fuzz when needed. The seed
# corpus in fuzz/corpus/TARGET is read only; inputs the fuzzer finds
# interesting go to a scratch folder (build/fuzz/scratch/TARGET), crashes,
# leaks, timeouts and broken checks to fuzz/findings/TARGET (git-ignored).
# A finding, once fixed, is copied into fuzz/corpus/TARGET so the normal test
# suite replays it.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: fuzz/run.sh TARGET SECONDS [libFuzzer flags...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TROV_FUZZ_BUILD_DIR:-$root/build/fuzz}
corpus=$root/fuzz/corpus/$target
findings=$root/fuzz/findings/$target
scratch=$build/scratch/$target

if [ ! -d "$corpus" ]; then
  echo "no corpus folder $corpus (targets: $(ls "$root/fuzz/corpus" | tr '\n' ' '))" >&2
  exit 2
fi

"$root/scripts/install-deps.sh" clang libclang-rt-14-dev

# Several targets may be started at once: one build at a time. With
# TROV_FUZZ_NO_BUILD=1 the binary already built is run as it is.
if [ "${TROV_FUZZ_NO_BUILD:-0}" != 1 ]; then
  mkdir -p "$build"
  (
    flock 9
    if [ ! -f "$build/build.ninja" ]; then
      cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DTROV_BUILD_FUZZ=ON -DTROV_BUILD_TESTS=OFF
    fi
    cmake --build "$build" --target "${target}_fuzz"
  ) 9>"$build/.fuzz-build.lock"
fi

mkdir -p "$findings" "$scratch"
# Freed memory stays with the process: handing it back to the system every
# few seconds cost each reuse a page fault, and on a busy machine the
# release itself (madvise and its TLB flush) stalled a target past the
# one-second timeout. The quarantine that catches use after free is as it was.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=0:allocator_release_to_os_interval_ms=-1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_AUDIODRIVER=dummy

# libFuzzer sizes its inputs after the largest seed, at least 4 KB; where
# that is far past the files a reader meets, the fuzzer only spends its time
# on bytes that change nothing. Flags given to this script come later and win.
size=()
case $target in
  ini) size=(-max_len=2048) ;;
  # Nine in ten of the data's definitions are under 1.5 KB; past 2 KB the
  # parses only take longer.
  xml) size=(-max_len=2048) ;;
esac

# Scratch first: new inputs land there, the seeds stay as they are.
exec "$build/fuzz/${target}_fuzz" \
  -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/" -print_final_stats=1 \
  "${size[@]}" "$@" "$scratch" "$corpus"
