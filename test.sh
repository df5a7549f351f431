#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (ASan + UBSan) and runs every
# test under one Xvfb server, with SDL's dummy audio and a throw-away per-user
# folder. Extra arguments go to ctest (for example: -L gl, -R core_tests).
# It ends by saying how long the build and the tests took.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

# bash's time keyword gives the wall clock and the CPU time of everything a
# step ran; its report goes to a file of its own, the step's output stays.
TIMEFORMAT='%0R s (user %0U s, sys %0S s)'
build_time="$(mktemp)"
tests_time="$(mktemp)"
XDG_DATA_HOME="$(mktemp -d)"
export XDG_DATA_HOME
trap 'rm -rf "$XDG_DATA_HOME" "$build_time" "$tests_time"' EXIT

# The build's status is taken by hand: a step that failed under errexit
# would end the shell inside the timed group, and bash would then print the
# time report on its own, a stray line with no words.
set +e
{ time {
  cmake --preset dev && cmake --build --preset dev -j "$(nproc)"
} 2>&3; } 3>&2 2>"$build_time"
rc=$?
set -e
if [ $rc -ne 0 ]; then
  echo "test.sh: the build failed (status $rc) after $(cat "$build_time"); no test was run" >&2
  exit $rc
fi

export SDL_AUDIODRIVER=dummy
set +e
{ time xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --preset dev -j "$(nproc)" "$@" 2>&3; } 3>&2 2>"$tests_time"
rc=$?
set -e
echo "test.sh: the build took $(cat "$build_time"); the tests took $(cat "$tests_time")"
exit $rc
