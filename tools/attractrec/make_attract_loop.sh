#!/usr/bin/env bash
# Makes the shipped attract-mode loop again: builds the game's data and the
# recorder, plays the script into a fresh game under Xvfb at the recording's
# fixed step, and writes data/recordings/<name>.nsd and
# data/recordings/<name>.nir (a run that makes no good loop leaves them as
# they were and stops with its reason). Run it again
# whenever the campaign's first rooms change.
#
#   tools/attractrec/make_attract_loop.sh [preset] [script] [name]
#
# preset: the CMake preset to build with (dev); script: the input script
# (tools/attractrec/SHIP_attr_vs1.txt); name: the loop's name (SHIP_attr_vs1,
# the one the title screen plays).
#
# Its words are read as the tools read theirs (tools/common/Usage.h): it
# takes no options, so a word that begins with '-' is refused with status 2
# before anything is built, as is an empty word; "--" ends the options, and
# --help or -h before it prints the usage.
set -euo pipefail

usage="usage: make_attract_loop.sh [preset] [script] [name]"
here=${BASH_SOURCE[0]%/*}
[[ $here != "${BASH_SOURCE[0]}" ]] || here=.
# shellcheck source=tools/common/usage.sh
source "$here/../common/usage.sh"
# shellcheck source=tools/common/printabletext.sh
source "$here/../common/printabletext.sh"
operands=()
refusal=""
ended=""
for word in "$@"; do
  if [[ -z $ended && $word == -- ]]; then ended=1
  elif [[ -z $ended && ($word == --help || $word == -h) ]]; then
    say_asked_usage make_attract_loop.sh "$usage" && exit 0 || exit 1
  elif [[ -z $ended && $word == -?* ]]; then refusal=${refusal:-"unknown option \"$(printable_text "$word")\""}
  else
    # An empty preset, script or name would quietly become the default one
    # or the checkout's top.
    [[ -n $word ]] || refusal=${refusal:-'an empty word "" names nothing'}
    operands+=("$word")
  fi
done
if [[ -n $refusal || ${#operands[@]} -gt 3 ]]; then
  # The usage error's status, even where standard error takes nothing.
  trap '' PIPE
  [[ -z $refusal ]] || printf 'make_attract_loop.sh: %s\n' "$refusal" >&2 || :
  printf '%s\n' "$usage" >&2 || :
  exit 2
fi
set -- "${operands[@]}"
cd "$here/../.."

preset="${1:-dev}"
script="$(realpath "${2:-tools/attractrec/SHIP_attr_vs1.txt}")"
name="${3:-SHIP_attr_vs1}"

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${JOBS:-3}" --target attractrec trov_data
runtime="build/$preset/bin"

# A per-user folder of its own: no old profile, binding or setting takes part.
user="$(mktemp -d)"
trap 'rm -rf "$user"' EXIT
# A dev build's leak check at exit trips over the GL and X threads winding
# down, as in the windowed tests; the recorder is no place to look for leaks.
XDG_DATA_HOME="$user" SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  "$runtime/attractrec" "$script" data/recordings "$name"

# The data build copies the pair into the runtime folder like any other file.
cmake --build --preset "$preset" -j "${JOBS:-3}" --target trov_data
echo "make_attract_loop: data/recordings/$name.nsd and data/recordings/$name.nir are ready"
