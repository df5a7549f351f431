#!/usr/bin/env bash
# Installs what is missing, builds the release preset (or RUN_PRESET) with its
# data folder and starts the program. Without a DISPLAY it runs under Xvfb for
# a bounded time.
set -euo pipefail

usage="usage: run.sh (no arguments; RUN_PRESET=dev and RUN_SECONDS=N in the environment)"
# Found by bash alone: nothing is installed yet when the words are read.
here=${BASH_SOURCE[0]%/*}
[[ $here != "${BASH_SOURCE[0]}" ]] || here=.
# shellcheck source=tools/common/usage.sh
source "$here/tools/common/usage.sh"
# The program reads no command line, so any word given is a mistake: said
# before anything is installed or built (quoted as the shell would, so no
# byte of it reaches the terminal unescaped).
for word in "$@"; do
  case "$word" in
    --) break ;;
    --help | -h)
      say_asked_usage run.sh "$usage" && exit 0 || exit 1
      ;;
  esac
done
option=1
if [ "${1-}" = -- ]; then
  shift
  option=0
fi
if [ $# -gt 0 ]; then
  # The usage error's status, even where standard error takes nothing.
  trap '' PIPE
  case "$option$1" in
    1-?*) printf 'run.sh: unknown option %s\n%s\n' "${1@Q}" "$usage" >&2 || : ;;
    *) printf 'run.sh: takes no arguments, given %s\n%s\n' "${1@Q}" "$usage" >&2 || : ;;
  esac
  exit 2
fi
cd "$here"

# The build to run: the release preset, unless RUN_PRESET names another (the
# end-to-end test runs the dev build that ./test.sh has just made).
preset="${RUN_PRESET:-release}"
case "$preset" in
  release | dev) ;;
  *)
    echo "run.sh: RUN_PRESET=$preset is no preset (release or dev)" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh

# A configured build folder re-runs its configuration by itself when a
# CMakeLists.txt changes, so only a new folder needs the preset's.
if [ ! -f "build/$preset/build.ninja" ]; then
  cmake --preset "$preset"
fi
cmake --build --preset "$preset" -j "$(nproc)"

program="build/$preset/bin/vorlik"
if [ ! -x "$program" ]; then
  echo "run.sh: the build made no $program" >&2
  exit 1
fi

# The sanitized build checks for leaks at exit, as the tests do, with the
# tests' list of what system libraries (Mesa, X11, libdbus) keep for good:
# a clean quit exits 0, and a leak of our own still fails the run.
if [ "$preset" = dev ]; then
  export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi

log_hint="the per-user folder's Logs/Log.txt (SDL preference path, normally ~/.local/share/Hollowbrine/)"
if [ -z "${DISPLAY:-}" ]; then
  seconds="${RUN_SECONDS:-20}"
  export TROV_HEADLESS=1
  # No sound card is expected on a machine without a display.
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
  echo "No DISPLAY: running $program under Xvfb for ${seconds}s; its log is in $log_hint"
  # timeout runs inside the X server: when the time is up it asks only the
  # program to end (SIGTERM), which SDL turns into a quit request that the
  # program handles as a window close, so it shuts down in order (settings
  # saved, workers awaited) while the X server is still there. Its own exit
  # status is the script's.
  set +e
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    timeout --preserve-status --kill-after=30 "$seconds" "$program"
  rc=$?
  set -e
  exit $rc
fi
echo "Starting $program; its log is in $log_hint"
exec "$program"
