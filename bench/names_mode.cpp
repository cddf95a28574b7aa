// qv-bench names [--taxa N] [--columns C] [--rows R]: writes, in a fresh
// temporary folder, a DNA matrix of N taxa (20 characters), a caterpillar
// user tree of all N taxa (((t1,t2),t3),...) and a parameter file of C
// columns and R sample rows, and times, through the program's own commands,
// the reading of the matrix, the usertree command, showtree (its drawing is
// formatted but not printed) and a sump of the file (table, plot and
// marginal likelihood, one run). The times are wall-clock seconds of one
// pass each; what sump prints is discarded.
#include "names_mode.h"

#include "base/print.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "app/command_table.h"
#include "app/qv.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using qv::QuorvelPrint;

struct NamesOptions {
    int taxa = 10000;
    int columns = 100000;
    int rows = 21;
};

int Fail(const std::string& what) {
    qv::echoQV = 1;
    QuorvelPrint("qv-bench names: %s\n", what.c_str());
    return 1;
}

void Usage() { QuorvelPrint("Usage: qv-bench names [--taxa N] [--columns C] [--rows R]\n"); }

bool ParseOptions(int argc, char** argv, NamesOptions* o) {
    for (int i = 1; i < argc; ++i) {
        int* target = std::strcmp(argv[i], "--taxa") == 0      ? &o->taxa
                      : std::strcmp(argv[i], "--columns") == 0 ? &o->columns
                      : std::strcmp(argv[i], "--rows") == 0    ? &o->rows
                                                               : nullptr;
        if (target == nullptr || i + 1 >= argc) return false;
        char* end = nullptr;
        const long v = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || v < 1 || v > 10000000) return false;
        *target = static_cast<int>(v);
    }
    // A user tree needs three taxa; the plot and the table need the Gen,
    // LnL and one more column.
    return o->taxa >= 3 && o->columns >= 3;
}

void WriteMatrix(const std::string& path, int taxa) {
    std::ofstream f(path);
    std::mt19937 rng(1);
    const char bases[] = "ACGT";
    f << "#NEXUS\nbegin data;\ndimensions ntax=" << taxa << " nchar=20;\nformat datatype=dna;\nmatrix\n";
    for (int i = 1; i <= taxa; ++i) {
        f << 't' << i << ' ';
        for (int c = 0; c < 20; ++c) f << bases[rng() % 4];
        f << '\n';
    }
    f << ";\nend;\n";
}

// ((((t1,t2),t3),t4),...): the deepest tree of that many taxa, in lines of
// at most a few thousand characters.
void WriteCaterpillar(const std::string& path, int taxa) {
    std::ofstream f(path);
    f << "#NEXUS\nbegin quorvel;\nusertree =\n";
    for (int i = 1; i < taxa; ++i) f << (i % 1000 == 0 ? "(\n" : "(");
    f << "t1,t2)";
    for (int i = 3; i <= taxa; ++i) f << (i % 100 == 0 ? "\n" : "") << ",t" << i << ')';
    f << "\n;\nend;\n";
}

void WriteSamples(const std::string& path, int columns, int rows) {
    std::ofstream f(path);
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const char bases[] = "ACGT";
    f << "[ID: bench]\nGen\tLnL\tTL";
    for (int j = 3; j < columns; ++j) f << "\tp(" << bases[j % 4] << "){" << (j / 4) + 1 << "@" << j % 15 + 1 << '}';
    f << '\n';
    char value[32];
    for (int r = 0; r < rows; ++r) {
        f << r * 100 << '\t';
        std::snprintf(value, sizeof value, "-%.3f\t%.3f", 1000.0 + 10.0 * u(rng), 1.0 + u(rng));
        f << value;
        for (int j = 3; j < columns; ++j) {
            std::snprintf(value, sizeof value, "\t%f", u(rng));
            f << value;
        }
        f << '\n';
    }
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a command with standard output sent to /dev/null (sump writes its
// tables and plots there whatever the echo setting).
int SilentCommand(const char* line) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int sink = open("/dev/null", O_WRONLY);
    if (saved >= 0 && sink >= 0) dup2(sink, STDOUT_FILENO);
    qv::expecting = qv::Expecting(qv::TOKEN_COMMAND);
    const int rc = qv::ParseCommand(line);
    std::fflush(stdout);
    if (saved >= 0 && sink >= 0) dup2(saved, STDOUT_FILENO);
    if (sink >= 0) close(sink);
    if (saved >= 0) close(saved);
    return rc;
}

int Measure(const NamesOptions& o) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    if (qv::ExecuteFile("data.nex") == qv::ERROR || qv::defMatrix == 0 || qv::numTaxa != o.taxa)
        return Fail("the matrix was not read");
    const double matrixSeconds = SecondsSince(start);

    start = Clock::now();
    if (qv::ExecuteFile("tree.nex") == qv::ERROR || qv::isUserTreeDefined == 0)
        return Fail("the user tree was not read");
    const double treeSeconds = SecondsSince(start);

    start = Clock::now();
    qv::expecting = qv::Expecting(qv::TOKEN_COMMAND);
    if (qv::ParseCommand("showtree;") == qv::ERROR) return Fail("showtree failed");
    const double drawSeconds = SecondsSince(start);

    start = Clock::now();
    char sump[] = "sump filename=samples nruns=1 burnin=0;";
    if (SilentCommand(sump) == qv::ERROR) return Fail("sump failed");
    const double sumpSeconds = SecondsSince(start);

    qv::echoQV = 1;
    QuorvelPrint("matrix of %d taxa: %.3f s\n", o.taxa, matrixSeconds);
    QuorvelPrint("user tree of %d taxa (caterpillar): %.3f s\n", o.taxa, treeSeconds);
    QuorvelPrint("showtree of that tree: %.3f s\n", drawSeconds);
    QuorvelPrint("sump of %d columns x %d rows: %.3f s\n", o.columns, o.rows, sumpSeconds);
    return 0;
}

}  // namespace

int RunNamesMode(int argc, char** argv) {
    NamesOptions o;
    if (!ParseOptions(argc, argv, &o)) {
        Usage();
        return 1;
    }
    char dirTemplate[] = "/tmp/qv-bench-names-XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr) return Fail("could not make a temporary folder");
    const std::filesystem::path dir = dirTemplate;
    const std::filesystem::path home = std::filesystem::current_path();
    WriteMatrix((dir / "data.nex").string(), o.taxa);
    WriteCaterpillar((dir / "tree.nex").string(), o.taxa);
    WriteSamples((dir / "samples.p").string(), o.columns, o.rows);

    qv::nBitsInALong = 32;
    qv::SetUpParms();
    qv::globalSeed = qv::swapSeed = qv::runIDSeed = 1;
    qv::InitializeQuorvel();
    qv::echoQV = 0;
    std::filesystem::current_path(dir);
    const int status = Measure(o);
    qv::echoQV = 0;
    qv::FreeMatrix();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
    return status;
}
