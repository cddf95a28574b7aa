// Entry point of qv.
#include "interpreter/command_table.h"
#include "interpreter/console.h"
#include "app/command_table.h"
#include "app/qv.h"

// Runs the set-up, seeds first because InitializeQuorvel passes globalSeed to the chain defaults,
// then hands control to CommandLine.
int main(int argc, char** argv) {
    qv::nBitsInALong = 32;
    qv::InstallCompletion();
    qv::SetUpParms();
    qv::GetTimeSeed();
    qv::InitializeQuorvel();
    qv::PrintHeader();
    return qv::CommandLine(argc, argv) == 1 ? 1 : 0;
}
