# A word as a shell script's message shows it, byte for byte as the C++
# tools show it (engine/core/NPrintableText.h) and the Python scripts
# (printabletext.py), so that a garbage word puts no control bytes, broken
# UTF-8 or turned text on a terminal. Sourced by
# tools/attractrec/make_attract_loop.sh before it reads its words, so it
# uses nothing but bash itself, whatever the locale.

# printable_text WORD: WORD on standard output, without a line end, as a
# message shows it. Printable ASCII and whole UTF-8 characters stay as they
# are, except the characters a terminal obeys or that hide or turn text
# (C1 controls, direction marks, embeddings, overrides and isolates,
# zero-width characters, line and paragraph separators, the byte order
# mark, the interlinear annotation marks); these, broken UTF-8 (overlong
# forms, surrogates, characters cut short, bytes that start none) and every
# other byte become "\xNN" byte by byte, in capitals. A backslash is
# doubled, so that "\xNN" always stands for one byte; past 64 bytes the
# rest is left out and "..." stands for it.
printable_text() {
  # Bytes, not characters, whatever the caller's locale.
  local LC_ALL=C text=$1 shown="" cut="" byte code size next i k
  local -a bytes=()
  if ((${#text} > 64)); then
    text=${text:0:64}
    cut=...
  fi
  for ((i = 0; i < ${#text}; i++)); do
    printf -v byte '%d' "'${text:i:1}"
    bytes+=($((byte & 255)))
  done
  for ((i = 0; i < ${#bytes[@]}; i += size)); do
    byte=${bytes[i]}
    size=1
    if ((byte == 0x5C)); then
      shown+='\\'
      continue
    elif ((byte >= 0x20 && byte < 0x7F)); then
      shown+=${text:i:1}
      continue
    elif ((byte >= 0xC2 && byte <= 0xDF)); then
      size=2 code=$((byte & 0x1F))
    elif ((byte >= 0xE0 && byte <= 0xEF)); then
      size=3 code=$((byte & 0x0F))
    elif ((byte >= 0xF0 && byte <= 0xF4)); then
      size=4 code=$((byte & 0x07))
    fi
    if ((size > 1 && i + size <= ${#bytes[@]})); then
      for ((k = 1; k < size; k++)); do
        next=${bytes[i + k]}
        (((next & 0xC0) == 0x80)) || break
        code=$(((code << 6) | (next & 0x3F)))
      done
      # Only a whole, shortest, non-surrogate character up to U+10FFFF that
      # shows as itself stays; anything else goes byte by byte.
      if ((k == size && !(size == 3 && code < 0x800) && !(size == 4 && code < 0x10000) &&
        code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
        !(code >= 0x80 && code <= 0x9F) && code != 0x061C && code != 0x180E &&
        !(code >= 0x200B && code <= 0x200F) && !(code >= 0x2028 && code <= 0x202E) &&
        !(code >= 0x2060 && code <= 0x206F) && code != 0xFEFF &&
        !(code >= 0xFFF9 && code <= 0xFFFB))); then
        shown+=${text:i:size}
        continue
      fi
    fi
    size=1
    printf -v next '\\x%02X' "$byte"
    shown+=$next
  done
  printf '%s' "$shown$cut"
}
