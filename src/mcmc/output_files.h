// The sample files of a run: the parameter file (".p") of each run, the tree
// file (".t") of each run and tree parameter, the calibrated-tree file
// (".cal") of each run and calibrated tree, and the diagnostics file
// (".mcmc"); the text buffer their writers fill; and the writers of one
// sample.
#pragma once

#include "include/tree.h"
#include "mcmc/state.h"

#include <cstdio>
#include <string>

namespace qv {

// Appends text to printString. NO_ERROR, or ERROR after a message when
// memory is out.
int AddToPrintString(const char* text);
// Formats into the growable buffer *buf of capacity *size (bytes): when the
// text with its terminating zero does not fit, the buffer is reallocated to
// the text length + 100 bytes. NO_ERROR, or ERROR when memory is out.
int SaveSprintf(char** buf, int* size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The names of the files of a run for output stem `stem`; run and tree
// numbers from 1.
std::string ParmFileName(const std::string& stem, int run, int nRuns);
std::string TreeFileName(const std::string& stem, int tree, int nTrees, int run, int nRuns);
std::string CalFileName(const std::string& stem, int tree, int nTrees, int run, int nRuns);
std::string McmcFileName(const std::string& stem);

// Opens an output file: a new file is created exclusively, without a
// message; an existing one goes through the overwrite rules
// (OpenNewQVPrintFile). nullptr after "Could not open file".
FILE* OpenRunOutputFile(const char* name);

// Allocates the pointer arrays and opens every file of the run: per run the
// ".p", each ".t" and each ".cal" file, then the ".mcmc" file. ERROR at the
// first file that cannot be opened.
int PreparePrintFiles();
// Ends every open tree and calibrated-tree file with "end;", closes all
// files of the run and sets their pointers to null. Harmless when repeated.
void CloseQVPrintFiles();
// Opens every file of the run again for appending.
int ReopenQVPrintFiles();
// The file position just after the last line whose first word is "begin"
// (0 when there is none); reads the file line by line into buf.
long LastBlock(FILE* fp, char* buf, int size);
// Closes the files and frees the pointer arrays (for FreeChainMemory).
void FreeFilePointers();

// One sample of every run: the parameters and trees of each cold chain,
// and the split counters of the diagnostic.
int PrintStatesToFiles(int curGen);
// The ".p" line of chain (at generation 1 after the file header), in
// printString.
int PrintStates(int curGen, int chain);
// The text of one tree sample (at generation 1 after the file header), in
// printString.
int PrintTree(int curGen, Tree* tree);
int PrintCalTree(int curGen, Tree* tree);
// Append the Newick text of the subtree at p to printString.
int WriteTreeToFile(TreeNode* p, int showBrlens, int isRooted);
int WriteCalTreeToFile(TreeNode* p, QvlFlt clockRate);
// Puts the children of every interior node in order: the child whose
// subtree holds the smaller taxon (the outgroup counting as the smallest)
// becomes the left child.
void OrderTaxa(Tree* tree);

}  // namespace qv
