# A shell script's usage asked for, written as the C++ tools write theirs
# (tools/common/Usage.h) and the Python scripts theirs (usage.py). Sourced by
# ./run.sh and tools/attractrec/make_attract_loop.sh before they read their
# words, so it uses nothing but bash itself: those scripts refuse a word
# before anything is installed or built, on a machine that may have nothing
# else yet.

# say_asked_usage TOOL USAGE: USAGE and a line end on standard output,
# returning 0; where standard output takes none of it (closed, open only for
# reading, full, its reader gone), "TOOL: cannot write the usage to standard
# output: REASON" on standard error instead, where that can take it,
# returning 1. A reader that has left, on either stream, is said or passed
# over, never a death by SIGPIPE.
say_asked_usage() {
  local tool=$1 usage=$2 reason="" flags="" key value error
  local info=/proc/$BASHPID/fdinfo/1
  if [[ -d /proc/$BASHPID/fdinfo && ! -e $info ]]; then
    reason="it is closed"
  elif [[ -r $info ]]; then
    while read -r key value; do
      if [[ $key == flags: ]]; then flags=$value; fi
    done <"$info"
    # O_PATH (a bare handle, as the programs open a closed descriptor) or
    # O_RDONLY, in the octal flags the kernel shows.
    if [[ $flags =~ ^[0-7]+$ ]]; then
      if ((8#$flags & 8#10000000)); then
        reason="it is closed"
      elif (((8#$flags & 3) == 0)); then
        reason="it is open only for reading"
      fi
    fi
  fi
  if [[ -z $reason ]]; then
    # The write in a subshell that ignores SIGPIPE, its error caught: bash
    # says "…: printf: write error: <reason>".
    if {
      error=$(
        trap '' PIPE
        { printf '%s\n' "$usage" >&3; } 2>&1
      )
    } 3>&1; then
      return 0
    fi
    case "${error##*write error: }" in
      "Broken pipe") reason="its reader has left" ;;
      "Bad file descriptor") reason="it is closed" ;;
      "") reason="a write to it failed" ;;
      *) reason=${error##*write error: } ;;
    esac
  fi
  # Said where standard error can take it; one that fails too (the same
  # pipe, its reader gone: 2>&1) kills nothing, and the status stays 1.
  (
    trap '' PIPE
    printf '%s: cannot write the usage to standard output: %s\n' "$tool" "$reason" >&2
  ) || :
  return 1
}
