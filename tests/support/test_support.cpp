// Start-up of the program's tables for the unit-test programs: the parameter
// table and every settings record are in place before any test runs, as they
// are when qv starts. Each test process also gets a temporary folder of its
// own (testing::TempDir()), since ctest runs tests of one program in parallel.
#include "interpreter/command_table.h"
#include "app/command_table.h"
#include "app/qv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class ProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qv-unit-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()) != nullptr) {
            dir_ = buf.data();
            ::setenv("TEST_TMPDIR", dir_.c_str(), 1);
        }
        qv::SetUpParms();
        qv::globalSeed = qv::swapSeed = qv::runIDSeed = 1;
        qv::echoQV = 0;
        qv::InitializeQuorvel();
        qv::echoQV = 1;
    }
    void TearDown() override {
        if (dir_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_;
};

const ::testing::Environment* const programEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

}  // namespace
