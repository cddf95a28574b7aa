// Shared by the end-to-end tests of clock analyses.
#pragma once

#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <string>

// A clock run stops at its move list while no proposal changes the topology
// of a clock tree; the tests that need a clock run then have nothing to test.
#define SKIP_WITHOUT_CLOCK_TOPOLOGY_MOVES(r)                                              \
    if ((r).out.find("with extending SPR (clock)\" of parameter") != std::string::npos && \
        (r).out.find("is not available yet") != std::string::npos)                        \
    GTEST_SKIP() << "no clock topology move yet"
