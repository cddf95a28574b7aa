#!/usr/bin/env bash
# Fails when the program's state leaves the layers' state files:
# - a variable other files can see (a data or bss symbol of external
#   linkage) is defined outside a state.cpp, or
# - a variable defined in a src/<layer>/state.cpp is not named in the
#   Reset<Layer>State() of the same file, so that the test reset would miss it.
#   check_state.sh OBJDUMP SRC_DIR LIBRARY ...
set -euo pipefail
export LC_ALL=C
objdump_tool=$1; src=$2; shift 2
bad=0
for lib in "$@"; do
  # objdump -t: "<address> <flags> <section> <size> <name>"; g marks a
  # symbol of external linkage, O an object. Constants (.rodata,
  # .data.rel.ro) are no state.
  while IFS= read -r line; do
    echo "$lib: $line is a global outside the state files"
    bad=1
  done < <("$objdump_tool" -t -C "$lib" | awk '
    # A member heads its symbols: "name.o:     file format ..." (GNU) or
    # "lib.a(name.o):<tab>file format ..." (LLVM).
    /^[^ \t]+\.o\)?:[ \t]+file format/ {
      member = $1; sub(/:$/, "", member); sub(/^.*\(/, "", member); sub(/\)$/, "", member); next
    }
    member != "state.cpp.o" && $2 == "g" && / O / {
      for (i = 3; i <= NF; i++)
        if ($i ~ /^\.(bss|data|tbss|tdata)(\.|$)/ && $i !~ /\.rel\.ro/) {
          name = $0; sub(/.*\t[0-9a-f]+ +/, "", name)
          # Names with two underscores are the compiler'"'"'s own (the
          # sanitizers'"'"' records of globals, for one).
          if (name !~ /^__/) print member ": " name
          break
        }
    }')
done
for file in "$src"/*/state.cpp; do
  # Definitions: lines at the left margin before the reset function.
  body=$(sed -n '/^void Reset[A-Za-z]*State() {$/,/^}$/p' "$file")
  if [[ -z $body ]]; then echo "$file: no Reset...State() function"; bad=1; continue; fi
  while IFS= read -r name; do
    grep -Eq "(^|[^A-Za-z0-9_])${name}([^A-Za-z0-9_]|$)" <<< "$body" || {
      echo "$file: $name is not reset in its Reset...State()"
      bad=1
    }
  done < <(sed -n '/^void Reset[A-Za-z]*State() {$/q;p' "$file" |
           grep -Ev '^(//|#|namespace|}|$| )' |
           sed -E 's/\(\*([A-Za-z_][A-Za-z0-9_]*)\).*/ \1 =/; s/(\[[^]]*\])+//g; s/ *(=.*|;.*)$//; s/.*[^A-Za-z0-9_]//')
done
exit $bad
