#!/usr/bin/env bash
# Generations per second of a standard analysis: examples/lungfish.nex under
# HKY+G4, 2 runs x 4 chains, through the real chain loop (sampling every 100
# generations). Usage:
#   bench/mcmc_bench.sh [QV_BINARY] [NGEN] [PRSET] [SAMPLEFREQ]
# QV_BINARY defaults to build/qv, NGEN to 5000; PRSET, a prset command such
# as "prset brlenspr=clock:uniform;", changes the analysis (none by default),
# or any commands before mcmc, such as "report siterates=yes;"; SAMPLEFREQ
# defaults to 100. Prefix "taskset -c N" for a pinned core;
# QV_KERNEL=generic|sse2|avx2|avx512 forces a likelihood kernel.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
qv="$(realpath "${1:-$root/build/qv}")"
ngen="${2:-5000}"
prset="${3:-}"
samplefreq="${4:-100}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root/examples/lungfish.nex" "$work/"
cat > "$work/bench.nex" <<NEXUS
#NEXUS
begin quorvel;
execute lungfish.nex;
lset nst=2 rates=gamma ngammacat=4;
$prset
mcmc ngen=$ngen samplefreq=$samplefreq printfreq=$ngen nruns=2 nchains=4 seed=1 swapseed=2 runidseed=3 filename=bench;
quit;
end;
NEXUS
cd "$work"
start=$(date +%s.%N)
"$qv" bench.nex > out.txt 2>&1 || { cat out.txt; exit 1; }
end=$(date +%s.%N)
cpu=$(sed -n 's/.*Analysis used \([0-9.]*\) seconds of CPU time.*/\1/p' out.txt)
awk -v n="$ngen" -v f="$samplefreq" -v cpu="$cpu" -v s="$start" -v e="$end" 'BEGIN {
    printf "generations: %d (2 runs x 4 chains, HKY+G4, lungfish, sample every %d)\n", n, f
    printf "chain loop CPU time: %.2f s  -> %.0f generations/s (%.0f proposals/s)\n", cpu, n / cpu, 8 * n / cpu
    printf "whole program, wall: %.2f s\n", e - s
}'
