/*
 * Reads a data file as a state machine: `states` holds the next label, and a handler asks for
 * another step by raising lgContinue. cInputDriver turns a (mode, event) pair into a starting
 * label and loops until no handler asks for more. A fresh single histogram passes labels 10, 100,
 * 15, 103 and 102 and goes on to 110, while list-mode data outside a DNA walk stop at 11 until a
 * later pair resumes them. Regate, DnaRun and DnaRunEnd, shared through cGateCounters, steer the
 * choice of parameter and whether earlier results are cleared.
 */
#include "input/inputdriver.h"

#include "engine/driver.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string_view>

#include "engine/blocks.h"
#include "engine/choices.h"
#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "engine/histprep.h"
#include "input/fcsreader.h"
#include "input/fileutil.h"
#include "input/inputblocks.h"
#include "input/instrumentreaders.h"

namespace {

void Continue() { lgContinue = 1; }

// The DNA-window list entry i (1-based), read as 1 when below 1.
int16_t DnaEntry(int i) {
    const InputDescriptor& d = cInputDescriptor;
    if (!Arr1<int16_t, 17>::has(i)) i = 1;
    return std::max<int16_t>(d.DnaParamList(i), 1);
}

// The list index kept within the list.
int16_t DnaCountInList() { return std::clamp<int16_t>(cGateCounters.DnaCount, 0, 17); }

// With DnaCount and the walk flags at zero, the next read takes parameter 1 and follows the
// ordinary path again.
void EndDnaWalk() {
    GateCounters& g = cGateCounters;
    g.DnaIndex = 1;
    cHistStats.FileNumber += 1;
    g.DnaCount = g.MultiStarted = g.DnaRun = g.DnaRunEnd = 0;
}

bool IgnoreCaseStartsWith(const char* text, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i) {
        // The unsigned cast is needed because tolower is undefined for negative char values; a
        // text shorter than the prefix fails at its terminator.
        const unsigned char a = static_cast<unsigned char>(text[i]);
        const unsigned char b = static_cast<unsigned char>(prefix[i]);
        if (!a || std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

// Label 10: choose the parameter of the next read.
void Label10() {
    GateCounters& g = cGateCounters;
    InputDescriptor& d = cInputDescriptor;
    ReadDone = 0;
    // lgContinue is still 0 here, so without a file the driver loop ends at once.
    if (iNumFiles < 1) {
        states = 0;
        return;
    }
    lgDataRead = 1;
    if (g.Regate) {
        // A walk over an empty list is turned into a finished one, which the DnaRunEnd branch
        // below then closes.
        if (g.DnaRun && g.DnaCount < 1) {
            g.DnaRun = 0;
            g.DnaRunEnd = 1;
        }
        if (g.DnaRun) {
            g.DnaIndex += 1;
            if (g.DnaIndex > DnaCountInList()) {
                EndDnaWalk();
                // With Regate and the walk flags all clear, cResetInput wipes the old names and
                // histogram before the next read.
                g.Regate = 0;
            }
            d.CurrentParameter = DnaEntry(g.DnaIndex);
        } else if (g.DnaRunEnd) {
            g.Regate = 0;
            EndDnaWalk();
        } else {
            d.CurrentParameter = DnaEntry(g.DnaIndex);
        }
    } else {
        g.DnaIndex += 1;
        // An empty list ends here on every read: index 1 becomes 2, which exceeds 0, so the index
        // returns to 1 and FileNumber advances by one.
        if (g.DnaIndex > DnaCountInList()) EndDnaWalk();
        d.CurrentParameter = DnaEntry(g.DnaIndex);
    }
    states = 100;
    Continue();
}

// Label 100: read the file.
void Label100() {
    GateCounters& g = cGateCounters;
    InputDescriptor& d = cInputDescriptor;
    cReadHook();
    if (cHistStats.FileNumber == 0) cHistStats.FileNumber = 1;
    if (g.DnaCount == 0) {
        d.CurrentParameter = 1;
    } else {
        d.CurrentParameter = DnaEntry(g.DnaIndex);
        d.HistParameter = static_cast<int16_t>(d.CurrentParameter - 1);
    }
    // The reset must precede the read: it clears the status, names and parameter count that the
    // reader fills and the tests below use.
    cResetInput();
    cReadDataFile();
    cRegionStats.lgPanelValid = 0;  // a new read leaves no valid region panel
    // A failed read stops the engine at label 100, overriding the request for label 103 that
    // cReadDataFile may have made.
    if (!ReadStatusIs("NoError")) {
        lgDataRead = 1;
        states = 100;
        lgContinue = 0;
        return;
    }
    if (cDataFileInfo.DataMode == 'C') {
        lgDataRead = 1;
        HistData& hd = cHistData;
        hd.Peak2DX = hd.Peak2DY = 3;
        uint16_t best = 0;
        // The three outermost rows and columns are left out of the peak search: size 64 scans
        // 3..60. Rows are 128 cells apart whatever the size, ties keep the first cell found, and
        // an empty map leaves the peak at (3, 3).
        const int size = std::clamp<int>(hd.Hist2DSize, 0, 128);
        for (int y = 3; y < size - 3; ++y)
            for (int x = 3; x < size - 3; ++x)
                if (hd.Histogram2D[y * 128 + x] > best) {
                    best = hd.Histogram2D[y * 128 + x];
                    hd.Peak2DX = static_cast<int16_t>(x);
                    hd.Peak2DY = static_cast<int16_t>(y);
                }
        lgContinue = 0;
        return;
    }
    // Readers that leave the count at the 1 set by cResetInput, such as the number-list reader,
    // come through here.
    if (cInputFlags.NumParameters == 1 && cDataFileInfo.DataMode != 'L') {
        states = 15;
        d.CurrentParameter = 1;
        Continue();
    } else if (g.DnaRun || g.DnaRunEnd) {
        states = 15;
        Continue();
    } else {
        // The engine rests at label 11 for a parameter choice; Regate then makes label 15 build
        // the histogram from the data in memory.
        g.Regate = 1;
        g.MultiStarted = 1;
        states = 11;
        lgContinue = 0;
    }
}

void Label11() {
    GateCounters& g = cGateCounters;
    if (g.DnaRun || g.DnaRunEnd) {
        // Label10 counts up before it reads the list, so a walk of three entries goes on with
        // entry 2.
        g.DnaIndex = 1;
        states = 10;
        Continue();
    } else if (g.Regate) {
        states = 15;
        Continue();
    } else {
        // No handler is listed for label 12 and nothing is requested, so the engine rests until a
        // later pair sets another label.
        states = 12;
    }
}

void Label15() {
    const GateCounters& g = cGateCounters;
    // Regate stays set during this call, which is why cSkatron takes its stored count list instead
    // of reading the file again.
    if (g.Regate && !g.DnaRun) {
        const char* type = cDataFileInfo.DataFileType;
        if (IgnoreCaseStartsWith(type, "Skatron")) cSkatron();
        else if (IgnoreCaseStartsWith(type, "Ortho")) {
        } else cReadDataSet();
    }
    states = 103;
    Continue();
}

void Label103() {
    // cFinishRead comes first because it may raise a negative first channel to 0, and the copy
    // must carry the corrected value.
    cFinishRead();
    cCopyHistogramToFit();
    const char mode = cDataFileInfo.DataMode;
    if (mode == 'U' || mode == 'Z' || mode == 'X' || (mode == 'L' && cDataFileInfo.DataDims == 1)) {
        // Set after cCopyHistogramToFit, which clears this flag.
        cHistStats.NewHistogramFlag = 1;
        cFitWeights.WeightFlags[3] = 1;
        states = 102;
        Continue();
    }
}

void Label0() { lgDataRead = 1; }

void Label51() {
    // Unlike a direct entry at label 10, lgDataRead is set here even when there are no files.
    lgDataRead = 1;
    Label10();
}

using LabelFn = void (*)();
struct LabelEntry {
    int16_t label;
    LabelFn fn;
};

constexpr LabelEntry kInputLabels[] = {
    {0, Label0},
    {10, Label10},
    {11, Label11},
    {15, Label15},
    {51, Label51},
    {100, Label100},
    {102, cStartCompute},
    {103, Label103},
    // The compute engine's histogram preparation, run here after a read.
    {110, CPREP_HISTOGRAM},
    {111, CSET_DATA_RANGE},
    {200, CLOAD_WORK_ARRAYS},
    {600, CSTART_ANALYSIS},
    {610, CFIND_FIRST_PEAK},
    {615, CNEXT_IN_SERIES},
};

void ApplyPair(int16_t mode, int16_t event, int16_t& done) {
    switch (mode) {
    case -1: cResetGates(); break;
    case 0:
    case 99:
        iChoice = event;
        Continue();
        break;
    case 1:
        switch (event) {
        case 1: iNumFiles = 1; states = 10; Continue(); break;
        case 4: done = 1; break;
        // Event 5 resumes whatever label `states` already holds; event 6 rebuilds from label 15,
        // and 7 and 8 repeat only the finishing steps.
        case 5: Continue(); break;
        case 6: states = 15; Continue(); break;
        case 7:
        case 8: states = 103; Continue(); break;
        default: break;
        }
        break;
    case 6:
        Continue();
        if (event == 1) iChoice = 601;
        break;
    case 7:
        Continue();
        ApplyStepChoice(event);
        break;
    default: break;
    }
}

}  // namespace

void cReadHook() {}

void INPUT_OPS() {
    TextFormat(MessageText, "calling INPUT_OPS.  states=%i", static_cast<int>(states));
    EngineTrace(MessageText);
    // Each handler must ask again for a further step; a label without an entry therefore ends the
    // loop.
    lgContinue = 0;
    for (const auto& e : kInputLabels)
        if (e.label == states) {
            e.fn();
            return;
        }
}

void cInputDriver(int16_t* mode, int16_t* event, int16_t* done) {
    const int16_t m = *mode;
    const int16_t ev = *event;
    int16_t doneFlag = *done;
    lgContinue = 0;
    lgMenuLoop = 0;
    // Both flags were just cleared, so a pair with event 0 runs nothing, even if an earlier call
    // left a request behind.
    if (ev != 0) ApplyPair(m, ev, doneFlag);

    int labelsRun = 0;
    while (lgContinue || lgMenuLoop) {
        if (!lgContinue) break;  // the outer flag alone asks for nothing to run
        while (lgContinue) {
            // The count covers the whole call, so labels that keep sending control to each other
            // cannot hang the program; `states` keeps the label that was due next.
            if (++labelsRun > kMaxLabelsPerCall) {
                TextFormat(MessageText, "input engine stopped: label %i kept the engine running",
                           static_cast<int>(states));
                EngineTrace(MessageText);
                lgContinue = 0;
                break;
            }
            INPUT_OPS();
        }
    }
    *mode = m;
    *event = ev;
    *done = doneFlag;
}

void cResetInput() {
    GateCounters& g = cGateCounters;
    InputDescriptor& d = cInputDescriptor;
    // During a re-gate or a walk the names, texts and histogram still belong to the data in memory
    // and are kept.
    if (!g.Regate && !g.DnaRun && !g.DnaRunEnd) {
        TextClear(HistogramParameterName);
        if (lgSeriesActive) cFlagChars.AutoDetectCycle = 'N';
        SetReadStatus("NoError");
        g.LastShort = 0;
        if (d.CurrentParameter == -1) d.CurrentParameter = 1;
        TextClear(SampleTitle);
        TextClear(SampleDescription);
        TextCopy(SampleDescription, TextView(cDataFileInfo.DataFileTitle));
        for (auto& t : SampleTexts) TextClear(t);
        cInputFlags.NumParameters = 1;
        for (auto& name : d.ParameterName) TextClear(name);
        for (auto& name : ParameterShortName) TextClear(name);
        for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
    }
    // Cleared on both paths, so one request serves one read; Label100 raises it again when it
    // stops for a choice.
    g.Regate = 0;
}

void cReadDataFile() {
    // Repeated here because cResetInput skips it during a walk, and Label100 judges the read by
    // this status.
    SetReadStatus("NoError");
    InputDescriptor& d = cInputDescriptor;
    if (d.CurrentParameter == -1) d.CurrentParameter = 1;
    const char* type = cDataFileInfo.DataFileType;
    if (cStrEqualN(type, "Ortho", 5)) cReadOrtho();
    else if (cStrEqualN(type, "Skatron", 7)) cSkatron();
    else if (cStrEqualN(type, "PROVENA", 7)) cReadProvena();
    else if (cStrEqualN(type, "BD", 2) || cStrEqualN(type, "FCS", 3)) cReadFCSFile();
    else if (cStrEqualN(type, "TOLVA", 5)) cTolva();
    else {
        cPartec2D();
        // Label100 replaces this after the read: 15 on success, which still leads to 103, or 100
        // with a stop on failure.
        states = 103;
        Continue();
    }
}

void cFinishRead() {
    if (cDataFileInfo.DataMode == 'U') {
        HistData& hd = cHistData;
        hd.TotalEvents = 0;
        if (RawHistogram(1) < 0.0f) RawHistogram(1) = 0.0f;
        const int n = std::clamp<int>(hd.NumChannels, 0, kChannels);
        int64_t total = 0;
        for (int c = 0; c < n; ++c) {
            const float v = RawHistogram(c + 1);
            // Counts are whole and finite; anything else adds nothing rather than an undefined value.
            if (v == v && v > -2.1e9f && v < 2.1e9f) total += static_cast<int32_t>(v);
        }
        // The 64-bit sum cannot wrap: two channels of 2e9 give 4e9, which is held at 2147483647.
        hd.TotalEvents = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
    }
    cMakeSampleDescription();
    ReadDone = 1;
}

void cMakeSampleDescription() {
    TextClear(SampleDescription);
    TextCopy(SampleDescription, TextView(cDataFileInfo.DataFileTitle));
    const std::string_view texts[] = {
        TextView(HistogramParameterName), TextView(SampleTexts[0]), TextView(SampleTexts[1]),
        TextView(SampleTexts[2]), TextView(SampleTexts[3]), TextView(SampleTitle),
    };
    for (std::string_view t : texts) {
        if (t.empty()) continue;
        const std::string_view now = TextView(SampleDescription);
        // A text already contained in the description is not repeated, as when a Skatron file
        // fills SampleTexts[0] and SampleTitle from the same keyword.
        if (now.find(t) != std::string_view::npos) continue;
        // At least one character must fit after the blank: 257 characters still take one more
        // text, 258 do not.
        if (now.size() + 1 >= sizeof SampleDescription - 1) continue;
        TextAppend(SampleDescription, " ");
        TextAppend(SampleDescription, t);
    }
}

void cCopyHistogramToFit() {
    const char mode = cDataFileInfo.DataMode;
    // Mode 'X' is not copied, since the stored projection was itself taken from InputHistogram.
    if (mode == 'U' || (mode == 'L' && cDataFileInfo.DataDims == 1)) {
        for (int i = 1; i <= kChannels; ++i) cHistData.InputHistogram(i) = RawHistogram(i);
        cHistData.NumChannelsUsed = cHistData.NumChannels;
    }
    HistStats& hs = cHistStats;
    // A series whose mode has changed since it was saved is switched off rather than continued
    // with this histogram.
    if (hs.SeriesOption == 'Y' && hs.SeriesMode != hs.SeriesModeSaved) {
        lgSeriesNext = 0;
        lgSeriesActive = 0;
        hs.SeriesOption = 'N';
    }
    hs.NewHistogramFlag = 0;
}

void cStartCompute() {
    if (cPeakMarks.PeakMarkWord == 0) cAnalysisVars.iShadeMode = 1;
    states = 110;
    Continue();
}

void cResetGates() {
    InputDescriptor& d = cInputDescriptor;
    for (int g = 0; g < 16; ++g) d.GateOn[g] = d.GateEverything[g] = d.GateLow[g] = d.GateHigh[g] = 0;
    // Only the flags of the region gates are cleared; their X and Y slots and gate numbers keep
    // their values.
    for (int k = 0; k < kRegionGates; ++k) d.RegionGateOn[k] = d.RegionGateEverything[k] = 0;
    iSeriesStep = 1;
}
