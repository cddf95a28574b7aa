// The plot command: rough text plots of chosen columns of a parameter file
// against the generation.
#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "summary/handlers.h"
#include "summary/sample_files.h"
#include "summary/summary_command.h"
#include "summary/summary_params.h"
#include "summary/text_plot.h"

#include <cmath>
#include <cstring>
#include <string>

namespace qv {

namespace {

// Draws text plots of parameter columns, with the "Gen" column as the x axis. DoPlotParm fills
// plotParams token by token, steered by expecting, and DoPlot then reads the file, finds the
// generation column and draws the columns that IsPlotted accepts. ReadPlotFile leaves its results
// in the shared parameterValues, numRows, numColumns and header names, which the drawing code
// reads, so it has to succeed first. Failures in DoPlot leave through PlotFailure, which is handed
// the file pointer.
const char* const kNoMatrix = "%s   A matrix must be specified before plot can be used\n";

int PlotFailure(FILE** fp) { return FailSummaryCommand("Plot", fp, nullptr); }

// Whether column j is plotted under the Match setting.
bool IsPlotted(int j) {
    const char* name = ColumnName(j).c_str();
    const char* parameter = plotParams.parameter.c_str();
    // Under All even a column without a name is plotted; the two settings below need a name to
    // compare. They split on the result of IsSame: Consistentwith takes only 2, and any other
    // setting takes only 1.
    if (plotParams.match == "All") return true;
    if (plotParams.match == "Consistentwith") return ColumnName(j).size() > 0 && IsSame(name, parameter) == 2;
    return ColumnName(j).size() > 0 && IsSame(name, parameter) == 1;
}

// Draws column j against the generation column gen. The y range is widened
// by 2.5% at both ends; a flat column is drawn on the middle row of a range
// of its value +/- 0.1.
void DrawColumn(int j, int gen) {
    QvlFlt minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    ColumnRange(parameterValues, numRows, numColumns, gen, &minX, &maxX);
    ColumnRange(parameterValues, numRows, numColumns, j, &minY, &maxY);
    QvlFlt sums[PLOT_WIDTH];
    int counts[PLOT_WIDTH];
    // Rows are grouped by generation into PLOT_WIDTH bins, each with a sum and a count, so a long
    // run still fits the fixed width.
    FillBins(parameterValues, numRows, numColumns, gen, j, minX, maxX, sums, counts);

    const QvlFlt range = maxY - minY;
    QvlFlt top, bottom;
    // A range that is NaN fails the comparison, so it is tested by name to keep it out of the flat
    // case. Values from 10 to 12 give a range of 2 and limits of 9.95 and 12.05.
    if (range >= 1e-6 || std::isnan(range)) {
        top = maxY + 0.025 * range;
        bottom = minY - 0.025 * range;
    } else {
        // The row with the smallest generation always falls in bin 0.
        const QvlFlt m = sums[0] / counts[0];
        top = m + 0.1;
        bottom = m - 0.1;
    }

    QuorvelPrint("\n");
    QuorvelPrint("%s   Rough plot of parameter %s \n", spacer, ColumnName(j).c_str());
    PrintPlotTop(stdout, top);
    PrintBinnedRows(stdout, sums, counts, top, bottom);
    PrintPlotBottom(stdout, bottom, minX, maxX, PLOT_WIDTH);
}

// Reads the last block of the plot file into the sample matrix.
int ReadPlotFile(FILE** fp) {
    SampleFile f;
    f.reader = SampleReader::PLOT;
    f.path = plotParams.fileName;
    f.shownName = plotParams.fileName;
    f.burnin = plotParams.burnin;
    SampleBlock block;
    // The file is left open on the error returns below; the caller holds fp and passes it on to
    // PlotFailure.
    if (OpenSampleFile(f, &block, fp) == ERROR) return ERROR;
    if (ReportLineTermination(block) == ERROR) return ERROR;
    if (AllocReadingBuffers(f, block.longestLine) == ERROR) return ERROR;
    if (FindLastBlock(f, *fp, &block, true, true) == ERROR) return ERROR;
    // The -1 lets the first row after the burnin set the number of columns, which later rows must
    // match.
    if (MeasureBlock(f, *fp, &block, -1, true) == ERROR) return ERROR;
    // Both factors are widened before the product, so a large file cannot overflow int.
    const std::size_t numValues = static_cast<std::size_t>(block.rows) * static_cast<std::size_t>(block.columns);
    if (AllocSampleMatrix(f, numValues) == ERROR) return ERROR;
    numRows = block.rows;
    numColumns = block.columns;
    int rowsRead = 0;
    if (ReadBlockValues(f, *fp, block, parameterValues, &rowsRead) == ERROR) return ERROR;
    // The names come from the header line that FindLastBlock kept, and they must be loaded before
    // any column is looked up by name.
    return ReadHeaderNames(block.headerLine);
}

}  // namespace

int DoPlotParm(char* parmName, char* tkn) {
    if (defMatrix == 0) {
        QuorvelPrint(kNoMatrix, spacer);
        return ERROR;
    }
    // A parameter arrives over several calls: first its name, then the equals sign, then the
    // value. Each call sets in expecting what the next token may be.
    if (expecting == Expecting(TOKEN_PARAMETER)) {
        expecting = Expecting(TOKEN_EQUALS);
        return NO_ERROR;
    }
    const bool isFilename = std::strcmp(parmName, "Filename") == 0;
    const bool isParameter = std::strcmp(parmName, "Parameter") == 0;
    const bool isBurnin = std::strcmp(parmName, "Burnin") == 0;
    const bool isMatch = std::strcmp(parmName, "Match") == 0;
    if (!isFilename && !isParameter && !isBurnin && !isMatch) return ERROR;

    if (expecting == Expecting(TOKEN_EQUALS)) {
        if (isBurnin) {
            expecting = Expecting(TOKEN_NUMBER);
        } else {
            expecting = Expecting(TOKEN_WORD);
            // Filename and Parameter take free text and set readWord for the next token. Match is
            // left out, as its value goes through IsArgValid.
            if (!isMatch) readWord = 1;
        }
        return NO_ERROR;
    }
    if (isBurnin && expecting == Expecting(TOKEN_NUMBER)) {
        plotParams.burnin = IntValueOf(tkn);
        QuorvelPrint("%s   Setting plot burnin to %d\n", spacer, plotParams.burnin);
    } else if (expecting == Expecting(TOKEN_WORD) && isFilename) {
        plotParams.fileName = tkn;
        QuorvelPrint("%s   Setting plot filename to %s\n", spacer, plotParams.fileName.c_str());
    } else if (expecting == Expecting(TOKEN_WORD) && isParameter) {
        plotParams.parameter = tkn;
    } else if (expecting == Expecting(TOKEN_WORD) && isMatch) {
        char value[100] = "";
        if (IsArgValid(tkn, value) != NO_ERROR) return ERROR;
        // What is stored is the text IsArgValid put into value and not the token as typed, so
        // IsPlotted can compare it with the full setting names.
        plotParams.match = value;
        QuorvelPrint("%s   Setting plot matching to %s\n", spacer, plotParams.match.c_str());
    } else {
        return ERROR;
    }
    // After a value, either a further parameter or the end of the command may follow.
    expecting = Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON);
    return NO_ERROR;
}

int DoPlot() {
    FILE* fp = nullptr;
    if (defMatrix == 0) {
        QuorvelPrint(kNoMatrix, spacer);
        return PlotFailure(&fp);
    }
    QuorvelPrint("%s   Plotting parameters in file %s\n", spacer, plotParams.fileName.c_str());
    if (ReadPlotFile(&fp) == ERROR) return PlotFailure(&fp);

    // If several columns carry the name, the last one becomes the x axis.
    const int gen = FindLastColumn("Gen");
    if (gen < 0) {
        QuorvelPrint("%s   Could not find a column labelled \"Gen\" \n", spacer);
        return PlotFailure(&fp);
    }
    int numPlotted = 0;
    for (int j = 0; j < numColumns; j++) {
        // The generation column is not plotted against itself, even under All.
        if (j == gen || !IsPlotted(j)) continue;
        DrawColumn(j, gen);
        numPlotted++;
    }
    // Finding no match is only reported; the command still ends without an error.
    if (numPlotted == 0)
        QuorvelPrint("%s   Did not find any parameters matching \"%s\" to plot\n", spacer,
                     plotParams.parameter.c_str());

    // The file and the sample data are no longer needed once the last column is drawn, so they are
    // given up before the next command is awaited.
    ReleaseSummaryCommand(&fp, nullptr);
    expecting = Expecting(TOKEN_COMMAND);
    return NO_ERROR;
}

}  // namespace qv
