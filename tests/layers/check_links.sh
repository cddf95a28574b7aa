#!/usr/bin/env bash
# Fails when a library of a layer uses a symbol that only a library of a
# higher layer defines (a function declared low but defined high, which the
# include check cannot see), or that only libraries of layers it does not use
# define (its QV_DEPS, src/layer_deps.cmake, and the layers these use).
#   check_links.sh NM LAYER=LIBRARY=USED,USED ... (lowest layer first; USED
#   are the layers LAYER declares, none for the lowest)
set -euo pipefail
export LC_ALL=C
nm_tool=$1; shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
declare -A uses
rank=0
: > "$tmp/allowed"
for arg in "$@"; do
  layer=${arg%%=*} rest=${arg#*=}
  lib=${rest%=*} declared=${rest##*=}
  # The layers this one reaches: what it declares and what those reach.
  reach=" "
  for dep in ${declared//,/ }; do reach+="$dep ${uses[$dep]:-} "; done
  uses[$layer]=$reach
  for dep in $layer $reach; do echo "$layer $dep"; done >> "$tmp/allowed"
  "$nm_tool" -g --defined-only "$lib" 2>/dev/null | awk -v r=$rank -v l=$layer 'NF>=3 && $2 ~ /^[TDBRVWu]$/ {print $3, r, l}' >> "$tmp/defined"
  "$nm_tool" -u "$lib" 2>/dev/null | awk -v r=$rank -v l=$layer 'NF>=2 {print $2, r, l}' >> "$tmp/used"
  rank=$((rank + 1))
done
# Each used symbol against the layers that define it: the lowest of them must
# not be above the user, and one of them must be a layer the user reaches.
awk -v allowed="$tmp/allowed" -v defined="$tmp/defined" '
  BEGIN {
    while ((getline line < allowed) > 0) { split(line, f, " "); ok[f[1], f[2]] = 1 }
    while ((getline line < defined) > 0) {
      split(line, f, " ")
      defs[f[1]] = defs[f[1]] " " f[3]
      if (!(f[1] in low) || f[2] + 0 < low[f[1]]) { low[f[1]] = f[2] + 0; lowName[f[1]] = f[3] }
    }
  }
  !($1 in defs) { next }
  low[$1] > $2 + 0 { print $3 " uses " $1 ", defined only in " lowName[$1]; next }
  {
    n = split(defs[$1], d, " ")
    for (i = 1; i <= n; i++) if (ok[$3, d[i]]) next
    print $3 " uses " $1 ", defined in " lowName[$1] ", a layer " $3 " does not use"
  }' "$tmp/used" | sort -u > "$tmp/bad"
if [ -s "$tmp/bad" ]; then
  cat "$tmp/bad"
  echo "$(wc -l < "$tmp/bad") symbol(s) reach a layer above or one not used"
  exit 1
fi
echo "No library uses a symbol of a higher layer or of a layer it does not use"
