// The vector operations the likelihood kernels are written in, and the
// table of one kernel family for one instruction set.
//
// Each instruction set has one header of operations (vector_ops_generic.h,
// vector_ops_sse2.h, vector_ops_avx2.h, vector_ops_avx512.h) that defines a
// struct of them; the four-state, binary and n-state kernels (and the
// rescaling they share, rescale_impl.h) are templates on that struct. Ops
// provides:
//   kCompiled               whether this unit is compiled for the instruction
//                           set; when false, nothing else below is defined
//   kName                   the variant's name in the kernel registry
//   V, W, kRegisters        the vector type, its width in floats (4, 8 or 16)
//                           and the number of vector registers
//   kVectorLog              whether the scaler logarithms are taken W at a
//                           time (vector_logf.h) or one by one with logf
//   Load, Store             unaligned load and store of W floats
//   Set1, Zero, Mul, MulAdd (a b + c), Div, Max
//   HMax(v)                 the largest lane
//   Permute<Imm>(v)         the same shuffle of every group of four lanes
//                           (lane i of a group takes lane (Imm >> 2i) & 3)
//   SwapBlocks<L>(v)        neighbouring blocks of L lanes exchanged (L a
//                           power of two below W): lane i takes lane i ^ L
//   LoadGroups(p)           W / 4 groups of four floats, group g from p[g]
//   Mask, MakeMask(c), StoreMasked(p, v, mask)
//                           a store of the first c lanes only
// and, where shorter vectors serve short rows better, Narrow (the
// operations of those) with kNarrowMaxStates (the longest row they take).
//
// Everything here and in the headers of operations has internal linkage:
// each translation unit, compiled with its own instruction-set flags, keeps
// its own copy, and the linker can never mix code of one instruction set
// into another. A unit compiled for an instruction set defines nothing else
// that other units could link to than its table accessor
// (tests/layers/check_variant_symbols.sh).
#pragma once

// The small helpers of the inner loops must be inlined for the vectors to
// stay in registers.
#if defined(__GNUC__)
#define QV_KERNEL_INLINE inline __attribute__((always_inline))
#else
#define QV_KERNEL_INLINE inline
#endif

namespace qv {
namespace {

// The table of kernel family Family (a template on the operations with a
// static Table(name)) for the instruction set of Ops, or null when this unit
// is not compiled for it. The table is a constant: no code runs at start-up.
template <class Table, template <class> class Family, class Ops>
const Table* VariantTable() {
    if constexpr (Ops::kCompiled) {
        static constexpr Table table = Family<Ops>::Table(Ops::kName);
        return &table;
    } else {
        return nullptr;
    }
}

}  // namespace
}  // namespace qv
