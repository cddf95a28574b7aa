#!/usr/bin/env python3
"""Fails when an entry of a kernel table can return with the upper halves of
the vector registers in use (without vzeroupper after wide instructions):
the portable code after it would then run its SSE instructions with the
upper halves dirty.

  check_vector_exits.py OBJDUMP BINARY

A forward data flow over every path of every function of objdump -d: the
state becomes dirty at any instruction on a ymm or zmm register and clean at
vzeroupper; a call into the binary takes the callee's exit state for the
state it is entered with, a tail call likewise; a switch jump may go to any
block after an unconditional jump. Calls that leave the binary (libc, libm)
keep the state. The entries are the functions the kernel tables point to,
found by name; the check fails as well when it finds none of them.
"""
import re
import subprocess
import sys

FUNC = re.compile(r'^([0-9a-f]+) <(.*)>:$')
INSN = re.compile(r'^\s+([0-9a-f]+):\s+(\S+)\s*(.*)$')
TARGET = re.compile(r'^([0-9a-f]+) <(.*)>$')


def parse(objdump, path):
    # Stubs of the procedure linkage table lead outside (libc, libm).
    out = subprocess.run([objdump, '-d', '--no-show-raw-insn', '-C', path], capture_output=True, text=True).stdout
    funcs, cur = {}, None
    for line in out.splitlines():
        m = FUNC.match(line)
        if m:
            cur = m.group(2)
            if cur.endswith('@plt') or cur.startswith('.plt'):
                cur = None
                continue
            funcs[cur] = []
            continue
        m = INSN.match(line)
        if m and cur is not None:
            funcs[cur].append((int(m.group(1), 16), m.group(2), m.group(3)))
    return funcs


def analyse(funcs):
    # exit[(f, entered dirty)]: whether f can return with dirty state.
    exit = {(f, e): False for f in funcs for e in (False, True)}

    def run(name, entry):
        insns = funcs[name]
        index = {a: i for i, (a, _, _) in enumerate(insns)}
        seen = {}
        work = [(0, entry)]
        ret_dirty = False
        while work:
            i, d = work.pop()
            if i >= len(insns) or seen.get(i) is True or seen.get(i) is False and not d:
                continue
            seen[i] = d
            _, op, args = insns[i]
            if op in ('vzeroupper', 'vzeroall'):
                d = False
            elif 'ymm' in args or 'zmm' in args:
                d = True
            t = TARGET.match(args)
            callee = t.group(2).split('+')[0] if t else None
            if op.startswith('call'):
                if callee in funcs:
                    d = exit[(callee, d)]
                # else: code outside (libc, libm) leaves the state as it is
            if op.startswith('ret'):
                ret_dirty |= d
                continue
            if op.startswith('j') and t:
                target = int(t.group(1), 16)
                if target in index:
                    work.append((index[target], d))
                elif callee in funcs:
                    ret_dirty |= exit[(callee, d)]
                else:
                    ret_dirty |= d
                if op == 'jmp':
                    continue
            elif op == 'jmp':
                # An indirect jump (a switch): it may go to any block that
                # starts after an unconditional jump or a return.
                for k in range(1, len(insns)):
                    if insns[k - 1][1] == 'jmp' or insns[k - 1][1].startswith('ret'):
                        work.append((k, d))
                continue
            work.append((i + 1, d))
        return ret_dirty

    changed = True
    while changed:
        changed = False
        for name in funcs:
            for entry in (False, True):
                if not exit[(name, entry)] and funcs[name] and run(name, entry):
                    exit[(name, entry)] = True
                    changed = True
    # Each function as entered from its caller: the ABI assumes clean.
    return {f: exit[(f, False)] for f in funcs}


# The functions the kernel tables of the vector variants point to.
ENTRY = re.compile(r'KernelEntries<.*(Avx2Ops|Avx512Ops).*>::(Down|Root|DownScaled|RootScaled|Scale)\(|'
                   r'CleanExit<.*(Avx2Ops|Avx512Ops).*>::Call\(|'
                   r'SumCijk(Pair)?\(')


def main():
    objdump, binary = sys.argv[1], sys.argv[2]
    funcs = parse(objdump, binary)
    dirty = analyse(funcs)
    entries = bad = 0
    for name, d in dirty.items():
        if ENTRY.search(name):
            entries += 1
            if d:
                bad += 1
                print('returns with dirty upper halves:', name)
    print(f'{entries} table entries checked, {bad} can return with dirty upper halves')
    sys.exit(1 if bad > 0 or entries == 0 else 0)


main()
