// Likelihood kernels of standard characters, character by character, each
// with the code of its number of states.
#include "likelihood/std_kernels.h"

#include "likelihood/gen_kernels.h"
#include "likelihood/kernel_slots.h"

#include <cstddef>

// The loops over the states of a block run whole, so that the sums stay in
// registers.
#if defined(__GNUC__) && !defined(__clang__)
#define QV_STD_UNROLL _Pragma("GCC unroll 10")
#elif defined(__clang__)
#define QV_STD_UNROLL _Pragma("unroll")
#else
#define QV_STD_UNROLL
#endif

namespace qv {

namespace {

// The factors through numOps operands of `blocks` blocks of N states:
// out[b][i] = prod_o sum_j P_o,b[i][j] cl_o[b][j].
template <int N, int NumOps>
void DownBlocks(const CLFlt* const* cl, const CLFlt* const* tiP, int blocks, CLFlt* out) {
    for (int b = 0; b < blocks; ++b) {
        CLFlt r[N] = {};
        for (int o = 0; o < NumOps; ++o) {
            const CLFlt* P = tiP[o] + static_cast<std::size_t>(b) * N * N;
            const CLFlt* c = cl[o] + static_cast<std::size_t>(b) * N;
            // The N sums advance together (each still over j in order), so
            // that they do not wait on one another.
            CLFlt sum[N];
            QV_STD_UNROLL
            for (int i = 0; i < N; ++i) sum[i] = P[i * N] * c[0];
            QV_STD_UNROLL
            for (int j = 1; j < N; ++j) {
                QV_STD_UNROLL
                for (int i = 0; i < N; ++i) sum[i] += P[i * N + j] * c[j];
            }
            QV_STD_UNROLL
            for (int i = 0; i < N; ++i) r[i] = o == 0 ? sum[i] : r[i] * sum[i];
        }
        for (int i = 0; i < N; ++i) out[static_cast<std::size_t>(b) * N + i] = r[i];
    }
}

template <int NumOps>
void DownChar(int k, const CLFlt* const* cl, const CLFlt* const* tiP, int blocks, CLFlt* out) {
    switch (k) {
        case 2: DownBlocks<2, NumOps>(cl, tiP, blocks, out); break;
        case 3: DownBlocks<3, NumOps>(cl, tiP, blocks, out); break;
        case 4: DownBlocks<4, NumOps>(cl, tiP, blocks, out); break;
        case 5: DownBlocks<5, NumOps>(cl, tiP, blocks, out); break;
        case 6: DownBlocks<6, NumOps>(cl, tiP, blocks, out); break;
        case 7: DownBlocks<7, NumOps>(cl, tiP, blocks, out); break;
        case 8: DownBlocks<8, NumOps>(cl, tiP, blocks, out); break;
        case 9: DownBlocks<9, NumOps>(cl, tiP, blocks, out); break;
        default: DownBlocks<10, NumOps>(cl, tiP, blocks, out); break;
    }
}

template <int NumOps>
void Down(const StdOperand* ops, const StdShape& s, CLFlt* out) {
    std::size_t at = 0;
    for (int x = 0; x < s.numChars; ++x) {
        const int k = s.stateSize[x];
        const int blocks = StdBlocksOf(s, k);
        const CLFlt* cl[NumOps];
        const CLFlt* tiP[NumOps];
        for (int o = 0; o < NumOps; ++o) {
            cl[o] = ops[o].cl + at;
            tiP[o] = ops[o].tiP + s.tiIndex[x];
        }
        DownChar<NumOps>(k, cl, tiP, blocks, out + at);
        at += static_cast<std::size_t>(blocks) * k;
    }
}

void UpChar(int k, const CLFlt* cur, const CLFlt* anc, const CLFlt* tiP, int blocks, CLFlt* up) {
    NodeShape one;
    one.numStates = one.numObsStates = k;
    one.numChars = 1;
    one.numCats = blocks;
    switch (k) {
        case 2: UpPassBlocks<2>(cur, anc, tiP, one, up); break;
        case 3: UpPassBlocks<3>(cur, anc, tiP, one, up); break;
        case 4: UpPassBlocks<4>(cur, anc, tiP, one, up); break;
        case 5: UpPassBlocks<5>(cur, anc, tiP, one, up); break;
        case 6: UpPassBlocks<6>(cur, anc, tiP, one, up); break;
        case 7: UpPassBlocks<7>(cur, anc, tiP, one, up); break;
        case 8: UpPassBlocks<8>(cur, anc, tiP, one, up); break;
        case 9: UpPassBlocks<9>(cur, anc, tiP, one, up); break;
        default: UpPassBlocks<10>(cur, anc, tiP, one, up); break;
    }
}

}  // namespace

long StdNodeSize(const StdShape& s) {
    long size = 0;
    for (int x = 0; x < s.numChars; ++x) size += static_cast<long>(StdBlocksOf(s, s.stateSize[x])) * s.stateSize[x];
    return size;
}

void StdCondLikeDown(const StdOperand& left, const StdOperand& right, const StdShape& s, CLFlt* out) {
    const StdOperand ops[2] = {left, right};
    Down<2>(ops, s, out);
}

void StdCondLikeRoot(const StdOperand& left, const StdOperand& right, const StdOperand& rootTip,
                     const StdShape& s, CLFlt* out) {
    const StdOperand ops[3] = {left, right, rootTip};
    Down<3>(ops, s, out);
}

void StdCondLikeScale(CLFlt* cl, const StdShape& s, CLFlt* nodeScaler, CLFlt* treeScaler) {
    std::size_t at = 0;
    for (int x = 0; x < s.numChars; ++x) {
        const int size = StdBlocksOf(s, s.stateSize[x]) * s.stateSize[x];
        genKernels.condLikeScale(cl + at, 1, size, nodeScaler + x, treeScaler + x);
        at += static_cast<std::size_t>(size);
    }
}

void StdCondLikeUp(const CLFlt* cur, const CLFlt* anc, const CLFlt* tiP, const StdShape& s, CLFlt* up) {
    std::size_t at = 0;
    for (int x = 0; x < s.numChars; ++x) {
        const int k = s.stateSize[x];
        const int blocks = StdBlocksOf(s, k);
        UpChar(k, cur + at, anc + at, tiP + s.tiIndex[x], blocks, up + at);
        at += static_cast<std::size_t>(blocks) * k;
    }
}

void StdSiteLikes(const CLFlt* cl, const StdShape& s, const int* bsIndex, const QvlFlt* freqs, QvlFlt* likes) {
    std::size_t at = 0;
    for (int x = 0; x < s.numChars; ++x) {
        const int k = s.stateSize[x];
        const int betas = k == 2 ? s.numBetaCats : 1;
        const QvlFlt f = 1.0 / (static_cast<QvlFlt>(betas) * s.numGammaCats);
        QvlFlt like = 0.0;
        for (int b = 0; b < betas; ++b) {
            const QvlFlt* pi = freqs + bsIndex[x] + b * k;
            for (int g = 0; g < s.numGammaCats; ++g) {
                const CLFlt* c = cl + at + static_cast<std::size_t>(b * s.numGammaCats + g) * k;
                QvlFlt sum = 0.0;
                for (int j = 0; j < k; ++j) sum += c[j] * pi[j];
                like += f * sum;
            }
        }
        likes[x] = like;
        at += static_cast<std::size_t>(betas) * s.numGammaCats * k;
    }
}

}  // namespace qv
