// Start-up of the program's tables for the unit-test programs: the parameter
// table and every settings record are in place before any test runs, as they
// are when qv starts.
#include "interpreter/command_table.h"
#include "interpreter/qv.h"

#include <gtest/gtest.h>

namespace {

class ProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qv::SetUpParms();
        qv::globalSeed = qv::swapSeed = qv::runIDSeed = 1;
        qv::echoQV = 0;
        qv::InitializeQuorvel();
        qv::echoQV = 1;
    }
};

const ::testing::Environment* const programEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

}  // namespace
