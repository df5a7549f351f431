#!/usr/bin/env bash
# Shows names as the shell scripts' messages show them
# (tools/common/printabletext.sh):
#
#   printable_driver.sh <hex>...
#
# For each name, given as its bytes in hex (no NUL byte, which no word of a
# command line holds), one line on standard output: the name as a text
# shows it.
set -euo pipefail
here=${BASH_SOURCE[0]%/*}
[[ $here != "${BASH_SOURCE[0]}" ]] || here=.
# shellcheck source=tools/common/printabletext.sh
source "$here/../../../tools/common/printabletext.sh"
for hex in "$@"; do
  escaped=""
  for ((i = 0; i < ${#hex}; i += 2)); do escaped+="\\x${hex:i:2}"; done
  printf -v name '%b' "$escaped"
  printable_text "$name"
  printf '\n'
done
