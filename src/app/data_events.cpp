/*
 * Fills the callback slots through which the data commands reach the model, the user tree, the
 * output names and the program reset. After a matrix is read, the division codings are set first
 * and the default file names second.
 */
#include "app/data_events.h"

#include "interpreter/data.h"
#include "interpreter/data_hooks.h"
#include "interpreter/execute.h"
#include "model/divisions.h"
#include "run/chain_params.h"
#include "tree/user_tree.h"
#include "summary/summary_params.h"
#include "app/qv.h"

#include <string>

namespace qv {

namespace {

void AfterMatrixRead() {
    SetDivisionCodings();
    SetDefaultFileNames();
}

}  // namespace

void SetDefaultFileNames() {
    const std::string& stem = inputFileName;
    SetSummaryFileNames(stem, chainParams.nRuns);
    chainParams.fileName = stem;
    // With nRuns 2 and the stem a.nex the message shows a.nex.run<i>.<p/t>; with one run it shows
    // a.nex.<p/t>.
    if (chainParams.nRuns > 1)
        QuorvelPrint("%s   Setting output file names to \"%s.run<i>.<p/t>\"\n", spacer, chainParams.fileName.c_str());
    else
        QuorvelPrint("%s   Setting output file names to \"%s.<p/t>\"\n", spacer, chainParams.fileName.c_str());
}

void ConnectDataHooks() {
    dataHooks.resetProgram = ReinitializeQuorvel;
    dataHooks.divisionsSet = SetDivisionModels;
    dataHooks.matrixRead = AfterMatrixRead;
    dataHooks.freeUserTree = FreeUserTree;
    dataHooks.outgroupChanged = MoveUserTreeRootToOutgroup;
}

}  // namespace qv
