/*
 * Builds one tab-separated text block and appends it to the file named in the data variables. The
 * interpretation lines, summary cells, column titles and two range rows are gathered in the shared
 * `ExportText` block. The 256 numeric rows are then added to a local string, so the file receives
 * everything in one write. The plotted curves and the work arrays must already be filled, since
 * nothing is computed here.
 */
#include "engine/curvesfile.h"

#include <cstdio>
#include <string>

#include "engine/appendfile.h"
#include "engine/blocks.h"
#include "engine/hooks.h"
#include "engine/numtext.h"

namespace {

// A range value with up to 8 significant digits; a whole number keeps its point ("256.").
std::string RangeNumber(int16_t v) { return SigDigitsText(v, 8); }

}  // namespace

void CSTOREALL() {
    const char* path = cDataVars.CurvesFile;
    // Opened before any text is built, so a refusal leaves `ExportText` as it was and only shows a
    // message.
    AppendFile f = OpenForAppend(path, AppendOpen::Existing);
    if (!f) {
        const std::string name(TextView(cDataVars.CurvesFile));
        const std::string text = f.refusal.empty() ? name + " Can not be opened in module CSTOREALL."
                                                   : name + " " + f.refusal + "; the curves were not written to it.";
        EngineMessage(text.c_str(), "", kMsgOk | kMsgIconStop);
        return;
    }

    auto& rb = cResultBlock;
    TextClear(rb.ExportText);
    auto add = [&](std::string_view t) { TextAppend(rb.ExportText, t); };

    add("\nInterpretation:\n");
    for (int i = 2; i <= rb.InterpLineCount && i <= 10; ++i) {
        add(TextView(rb.InterpLines(i)));
        add("\n");
    }
    add("\nSummary:\n");
    // Column 0 is written as well, so mode "Thr" gives eight cells per row and the other modes
    // four.
    const bool three = TextView(cPeakParams.PeakMode) == "Thr";
    for (int r = 1; r <= 7; ++r) {
        const int lastCol = three ? 7 : 3;
        for (int c = 0; c <= lastCol; ++c) {
            if (c > 0) add("\t");
            add(TextView(rb.SummaryCell(c, r)));
        }
        add("\n");
    }
    add("\nRaw Data\tWhole Fit\tDip. G1\tDip. G2\tDip. S\tAneup.#1 G1\tAneup.#1 G2\tAneup.#1 S\tAneup.#2 G1\t"
        "Aneup.#2 G2\tAneup.#2 S\tNoise\tOverlap Pk.\tPk. in Noise\t\n");

    const int16_t points = cCurveSelect.NumPlotPoints;
    // Two rows give the first and last index of each of the 14 columns. Raw data uses the channel
    // range, the noise column the background windows, and the rest plot points: 1 + 1 + 9 + 1 + 2
    // entries above, 1 + 10 + 1 + 2 below.
    std::string first = RangeNumber(cAnalysisRange.FirstChan) + "\t" + RangeNumber(cRegionStats.iFirstPlotPoint);
    for (int k = 0; k < 9; ++k) first += "\t1";
    first += "\t" + RangeNumber(cHistStats.iBkgLowFirst) + "\t1\t1\n";
    std::string second = RangeNumber(cAnalysisRange.LastChan);
    for (int k = 0; k < 10; ++k) second += "\t" + RangeNumber(points);
    second += "\t" + RangeNumber(cHistStats.iBkgHighLast) + "\t" + RangeNumber(points) + "\t" + RangeNumber(points) + "\n";
    add(first);
    add(second);

    std::string out(TextView(rb.ExportText));
    char line[1024];
    for (int i = 1; i <= 256; ++i) {
        // Curves are stored as S, G1, G2 for each cycle but titled G1, G2, S, hence the order 4,
        // 5, 3, then 7, 8, 6 and 10, 11, 9. Changing this order means changing the titles and
        // range rows too.
        std::snprintf(line, sizeof line, "%f\t%f\t%f\t%f\t%f\t%f\t%f\t%f\t%f\t%f\t%f\t%f\t%f\t%f\n",
                      static_cast<double>(rb.Curve[2](i)), cFitMisc.FitCurveWork(i), static_cast<double>(rb.Curve[4](i)),
                      static_cast<double>(rb.Curve[5](i)), static_cast<double>(rb.Curve[3](i)),
                      static_cast<double>(rb.Curve[7](i)), static_cast<double>(rb.Curve[8](i)),
                      static_cast<double>(rb.Curve[6](i)), static_cast<double>(rb.Curve[10](i)),
                      static_cast<double>(rb.Curve[11](i)), static_cast<double>(rb.Curve[9](i)),
                      cFitMisc.BadCurveWork(i), static_cast<double>(rb.Curve[12](i)),
                      static_cast<double>(rb.Curve[13](i)));
        out += line;
    }
    std::string reason;
    // A failed write is reported but does not return, so the file is still closed below.
    if (!AppendText(f, out, &reason)) {
        const std::string text = std::string(TextView(cDataVars.CurvesFile)) + ": the curves could not be written: " +
                                 reason + ". The file keeps what it held before them.";
        EngineMessage(text.c_str(), "", kMsgOk | kMsgIconStop);
    }
    CloseAppendFile(f);
}
