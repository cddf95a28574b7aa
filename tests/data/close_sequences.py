# Writes a NEXUS data block of DNA sequences simulated on a random
# coalescent tree: python3 close_sequences.py SEED HEIGHT NTAX NCHAR.
# close_sequences.nex is "python3 close_sequences.py 7 0.02 15 965": 15
# close sequences of which most sites are constant, so that a few constant
# site patterns carry most of the weight.
import random, sys, math
seed = int(sys.argv[1]); H = float(sys.argv[2]); ntax = int(sys.argv[3]); nchar = int(sys.argv[4])
rng = random.Random(seed)
# coalescent tree
nodes = [{'h':0.0,'kids':[],'name':'t%02d'%(i+1)} for i in range(ntax)]
active = list(range(ntax)); t = 0.0
while len(active) > 1:
    k = len(active); t += rng.expovariate(k*(k-1)/2)
    a, b = rng.sample(active, 2)
    nodes.append({'h':t,'kids':[a,b]}); active.remove(a); active.remove(b); active.append(len(nodes)-1)
root = active[0]; scale = H / nodes[root]['h']
for n in nodes: n['h'] *= scale
pi = [0.3, 0.28, 0.12, 0.30]; kappa = 12.0; shape = 0.25
def gammarate(): return rng.gammavariate(shape, 1.0/shape)
def draw(p):
    u = rng.random(); c = 0
    for i, x in enumerate(p):
        c += x
        if u < c: return i
    return 3
ts = {0:2, 2:0, 1:3, 3:1}
def evolve(s, t):
    # uniformized HKY-like: rate of events 1, jump: transition with weight kappa*pi, transversion pi
    n = 0
    lam = t
    k = 0
    # poisson
    L = math.exp(-lam); p = 1.0
    while True:
        p *= rng.random()
        if p < L: break
        k += 1
    for _ in range(k):
        w = [pi[j]*(kappa if j == ts[s] else 1.0) for j in range(4)]
        tot = sum(w); s = draw([x/tot for x in w])
    return s
seqs = [[None]*nchar for _ in range(ntax)]
for c in range(nchar):
    r = gammarate()
    st = {root: draw(pi)}
    stack = [root]
    while stack:
        v = stack.pop()
        for kid in nodes[v]['kids']:
            st[kid] = evolve(st[v], (nodes[v]['h'] - nodes[kid]['h']) * r)
            stack.append(kid)
    for i in range(ntax): seqs[i][c] = 'ACGT'[st[i]]
print('#NEXUS')
print('[%d DNA sequences simulated by close_sequences.py (seed %d) on a coalescent tree of height %g\n substitutions per site, under a transition-biased model with strongly variable rates]' % (ntax, seed, H))
print('begin data;\n   dimensions ntax=%d nchar=%d;\n   format datatype=dna missing=? gap=-;\n   matrix' % (ntax, nchar))
for i in range(ntax): print('   %s  %s' % (nodes[i]['name'], ''.join(seqs[i])))
print('   ;\nend;')
