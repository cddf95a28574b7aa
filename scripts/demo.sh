#!/usr/bin/env bash
# Installs what is missing, builds qv and runs a short real analysis of the
# shipped lungfish alignment (HKY+G4, 2 runs x 4 chains, 3000 generations)
# and summarises its samples (sump, sumt).
# The samples go to build/demo/ (or $QV_BUILD_DIR/demo/).
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the program itself: the tests and benchmarks are built by scripts/test.sh.
QV_WITH_TESTS=0 scripts/install-deps.sh
QV_TARGETS=qv scripts/build.sh -DQV_BUILD_TESTS=OFF
build_dir=${QV_BUILD_DIR:-build}
demo_dir="$build_dir/demo"
qv_bin="$(realpath "$build_dir/qv")"
mkdir -p "$demo_dir"
cp examples/lungfish.nex "$demo_dir/"
chmod u+w "$demo_dir/lungfish.nex"
cat > "$demo_dir/demo.nex" <<'NEXUS'
#NEXUS
begin quorvel;
execute lungfish.nex;
lset nst=2 rates=gamma;
mcmc ngen=3000 samplefreq=50 printfreq=500 seed=1 swapseed=2 filename=lungfish;
sump;
sumt;
quit;
end;
NEXUS
cd "$demo_dir"
"$qv_bin" demo.nex
echo
echo "Samples of the two runs: $demo_dir/lungfish.run1.p, lungfish.run2.p (parameters)"
echo "and $demo_dir/lungfish.run1.t, lungfish.run2.t (trees); the convergence"
echo "diagnostics in $demo_dir/lungfish.mcmc; the tree summary in"
echo "$demo_dir/lungfish.parts, lungfish.con and lungfish.trprobs."
