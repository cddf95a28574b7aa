#!/usr/bin/env bash
# The golden check: seeded DNA (lungfish, HKY+G4), protein (stewart, WAG+G4)
# and codon (abglobin, M0) analyses with sump and sumt, run by one qv
# binary; every file they write and their screens (with the lines that hold
# times taken out) go to OUTDIR. Compare two such folders with
#   diff -r OUTDIR_BEFORE OUTDIR_AFTER
# Usage: scripts/golden.sh OUTDIR [QV_BINARY]   (QV_BINARY: build/qv)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: scripts/golden.sh OUTDIR [QV_BINARY]}"
qv="$(realpath "${2:-$root/build/qv}")"
mkdir -p "$out"
out="$(realpath "$out")"
run() {
    local name=$1 data=$2 model=$3 ngen=$4
    local dir="$out/$name"
    rm -rf "$dir"; mkdir -p "$dir"
    cp "$root/examples/$data" "$dir/"
    cat > "$dir/run.nex" <<NEXUS
#NEXUS
begin quorvel;
execute $data;
$model
mcmc ngen=$ngen samplefreq=20 printfreq=200 diagnfreq=500 nruns=2 nchains=3 seed=11 swapseed=12 runidseed=13 filename=g;
sump;
sumt;
quit;
end;
NEXUS
    (cd "$dir" && "$qv" run.nex 2>&1 | grep -v -E 'second|[0-9]+:[0-9]{2}:[0-9]{2}| team$' > screen.txt) || true
    rm -f "$dir/$data" "$dir/run.nex"
}
run dna lungfish.nex "lset nst=2 rates=gamma;" 2000
run protein stewart.nex "lset rates=gamma; prset aamodelpr=fixed(wag);" 1000
run codon abglobin.nex "lset nucmodel=codon;" 400
echo "golden outputs in $out"
