// Helpers of the chain-loop tests: answers fed to standard input, captured
// screen output, and the chain state of a small hand-made run (runs x
// chains with their log likelihoods and priors). Every helper puts the
// shared globals back as it found them.
#pragma once

#include "include/mem_allocs.h"
#include "base/settings.h"
#include "run/chain_params.h"
#include "run/chain_state.h"
#include "run/run_state.h"
#include "mcmc/swaps.h"

#include "support/capture.h"
#include "support/program_reset.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace chaintest {

// Standard input reads `text` (then its end) while the object lives.
class StdinFeed {
public:
    explicit StdinFeed(const std::string& text) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const ssize_t written = ::write(fds[1], text.data(), text.size());
        (void)written;
        ::close(fds[1]);
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
    }
    ~StdinFeed() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    StdinFeed(const StdinFeed&) = delete;
    StdinFeed& operator=(const StdinFeed&) = delete;

    // What is left unread on standard input.
    static std::string Rest() {
        std::string rest;
        char c;
        while (::read(STDIN_FILENO, &c, 1) == 1) rest.push_back(c);
        return rest;
    }

private:
    int saved_ = -1;
};

// The text printed by f, with echo on.
inline std::string Printed(const std::function<void()>& f) {
    qvtest::ScopedValue echo(qv::echoQV, 1);
    return qvtest::Captured(f);
}

// The chain state of nRuns x nChains chains, made by the run's own
// allocator; the program is reset afterwards.
class ChainStateTest : public ::testing::Test {
protected:
    void TearDown() override { qvtest::ResetProgram(); }

    void MakeChains(int nRuns, int nChains) {
        qv::chainParams.nRuns = nRuns;
        qv::chainParams.nChains = nChains;
        qv::numLocalChains = nRuns * nChains;
        qv::echoQV = 0;
        ASSERT_EQ(qv::AllocateChainState(), qv::NO_ERROR);
        qv::GetChainIds();
        for (int c = 0; c < qv::numLocalChains; c++) qv::curLnL[c] = qv::curLnPr[c] = 0.0;
    }

    int Attempts(int run, int i, int j) const { return qv::swapInfo[run][std::max(i, j)][std::min(i, j)]; }
    int Successes(int run, int i, int j) const { return qv::swapInfo[run][std::min(i, j)][std::max(i, j)]; }
};

}  // namespace chaintest
