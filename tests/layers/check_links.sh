#!/usr/bin/env bash
# Fails when a library of a layer uses a symbol that only a library of a
# higher layer defines (a function declared low but defined high, which the
# include check cannot see).
#   check_links.sh NM LAYER=LIBRARY ... (lowest layer first)
set -euo pipefail
export LC_ALL=C
nm_tool=$1; shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rank=0
for pair in "$@"; do
  layer=${pair%%=*} lib=${pair#*=}
  "$nm_tool" -g --defined-only "$lib" 2>/dev/null | awk -v r=$rank -v l=$layer 'NF>=3 && $2 ~ /^[TDBRVWu]$/ {print $3, r, l}' >> "$tmp/defined"
  "$nm_tool" -u "$lib" 2>/dev/null | awk -v r=$rank -v l=$layer 'NF>=2 {print $2, r, l}' >> "$tmp/used"
  rank=$((rank + 1))
done
# The lowest layer that defines each symbol.
sort -k1,1 -k2,2n "$tmp/defined" | awk '!seen[$1]++' > "$tmp/owner"
sort -k1,1 "$tmp/used" > "$tmp/used.sorted"
join "$tmp/used.sorted" "$tmp/owner" | awk '$4 > $2 {print $3 " uses " $1 ", defined only in " $5}' | sort -u > "$tmp/up"
if [ -s "$tmp/up" ]; then
  cat "$tmp/up"
  echo "$(wc -l < "$tmp/up") symbol(s) reach a higher layer"
  exit 1
fi
echo "No library uses a symbol of a higher layer"
