#!/usr/bin/env bash
# Fails when a file compiled for an instruction set (*_sse2.cpp, *_avx2.cpp,
# *_avx512.cpp) defines any symbol that other files can link to besides its
# table accessor (a function named after the variant, e.g.
# qv::GenKernelsAvx2()), or code that runs at start-up. A weak definition
# there, such as an inline function or a template of a shared header, could
# be the copy the linker keeps for code that runs on any processor; either
# would run wide instructions before the kernel registry has asked the
# processor.
#   check_variant_symbols.sh NM LIBRARY ...
set -euo pipefail
export LC_ALL=C
nm_tool=$1; shift
members=0
bad=0
for lib in "$@"; do
  member=""
  while IFS= read -r line; do
    if [[ $line == *.o: ]]; then
      member=${line%:}
      [[ $member =~ _(sse2|avx2|avx512)\.cpp\.o$ ]] && members=$((members + 1))
      continue
    fi
    [[ -z $line || ! $member =~ _(sse2|avx2|avx512)\.cpp\.o$ ]] && continue
    read -r _ type name <<< "$line"
    if [[ $type =~ ^[a-z]$ ]]; then
      # Local symbols stay in the file, but not a static initializer.
      [[ $name == _GLOBAL__sub_I* ]] || continue
    fi
    # The type descriptions that clang's UndefinedBehaviorSanitizer emits for
    # the function types a file uses are data, not code.
    [[ $type == V && ( $name == "typeinfo for "* || $name == "typeinfo name for "* ) ]] && continue
    if [[ $type != T || ! $name =~ ^qv::[A-Za-z0-9]+(Sse2|Avx2|Avx512)\(\)$ ]]; then
      echo "$(basename "$lib") $member: $type $name"
      bad=$((bad + 1))
    fi
  done < <("$nm_tool" --defined-only -C "$lib")
done
if [ "$members" -eq 0 ]; then
  echo "no instruction-set file found in the libraries"
  exit 1
fi
if [ "$bad" -gt 0 ]; then
  echo "$bad symbol(s) of instruction-set files besides their table accessors"
  exit 1
fi
echo "The $members instruction-set files define only their table accessors"
