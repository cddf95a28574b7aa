#!/usr/bin/env python3
"""Simulated alignments for timing the likelihood kernels with qv-bench lnl.

Writes DATA.nex (a data block) and DATA.nwk (the unrooted tree the data were
simulated on, with branch lengths) for a random tree of TAXA taxa and CHARS
characters under the Jukes-Cantor model of nucleotides or its forms with two
states (restriction sites) and twenty (amino acids, the Poisson model), with
gamma-distributed rates (shape ALPHA, a continuous rate per character). The
same seed gives the same files.

  bench/simulate_data.py dna|restriction|protein TAXA CHARS OUT [--alpha A] [--length L] [--seed S]

OUT is the path without extension; L is the mean branch length (default 0.05).
"""
import argparse
import math
import random


def random_tree(taxa, mean_length, rng):
    """An unrooted tree by random joining: (children, length) per node, tips 0..taxa-1."""
    nodes = [[[], rng.expovariate(1.0 / mean_length)] for _ in range(taxa)]
    active = list(range(taxa))
    while len(active) > 3:
        a, b = rng.sample(active, 2)
        active.remove(a)
        active.remove(b)
        nodes.append([[a, b], rng.expovariate(1.0 / mean_length)])
        active.append(len(nodes) - 1)
    nodes.append([list(active), 0.0])  # the trifurcation at the top
    return nodes


def newick(nodes, v, names):
    children, length = nodes[v]
    if not children:
        return "%s:%.6f" % (names[v], length)
    inner = ",".join(newick(nodes, c, names) for c in children)
    return "(%s)" % inner if v == len(nodes) - 1 else "(%s):%.6f" % (inner, length)


def evolve(nodes, states, rate, rng):
    """States of every tip for one character: a uniform root, then down the tree."""
    k = len(states)
    seq = [None] * len(nodes)
    top = len(nodes) - 1
    seq[top] = rng.randrange(k)
    stack = [top]
    while stack:
        v = stack.pop()
        for c in nodes[v][0]:
            # Jukes-Cantor with k states: the state stays with p = 1/k + (1 - 1/k) e^(-k/(k-1) t).
            t = nodes[c][1] * rate
            stay = 1.0 / k + (1.0 - 1.0 / k) * math.exp(-k / (k - 1.0) * t)
            if rng.random() < stay:
                seq[c] = seq[v]
            else:
                seq[c] = rng.choice([s for s in range(k) if s != seq[v]])
            stack.append(c)
    return seq


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("kind", choices=["dna", "restriction", "protein"])
    p.add_argument("taxa", type=int)
    p.add_argument("chars", type=int)
    p.add_argument("out")
    p.add_argument("--alpha", type=float, default=0.5)
    p.add_argument("--length", type=float, default=0.05)
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args()
    rng = random.Random(a.seed)
    nodes = random_tree(a.taxa, a.length, rng)
    names = ["t%d" % (i + 1) for i in range(a.taxa)]
    states = {"dna": "ACGT", "restriction": "01", "protein": "ARNDCQEGHILKMFPSTWYV"}[a.kind]
    rows = [[] for _ in range(a.taxa)]
    for _ in range(a.chars):
        seq = evolve(nodes, states, rng.gammavariate(a.alpha, 1.0 / a.alpha), rng)
        for t in range(a.taxa):
            rows[t].append(states[seq[t]])
    with open(a.out + ".nex", "w") as f:
        f.write("#NEXUS\nbegin data;\n  dimensions ntax=%d nchar=%d;\n" % (a.taxa, a.chars))
        f.write("  format datatype=%s;\n  matrix\n" % a.kind)
        for t in range(a.taxa):
            f.write("  %-8s %s\n" % (names[t], "".join(rows[t])))
        f.write("  ;\nend;\n")
    with open(a.out + ".nwk", "w") as f:
        f.write(newick(nodes, len(nodes) - 1, names) + ";\n")


if __name__ == "__main__":
    main()
