// The six model slots (stored fits for the confidence models and the model comparison), the
// model code text of a slot, the removal of excluded channels from the fit, and the peak-mode
// range test.
#include "engine/modelslots.h"

#include <algorithm>
#include <cstring>

#include "engine/blocks.h"

namespace {

bool ValidSlot(int slot) { return slot >= 1 && slot <= 6; }

// One slot row and where its value lives in the current model: a parameter position (through
// an index short of the model) or a derived SD.
struct RowSource {
    int row;
    const int16_t* index;  // parameter position, or nullptr for `derived`
    double* derived;
    int fixedParam;        // rows 0..4: FitParam 1..5
};

// Address of the current value of a row, or nullptr when the model has not given that
// parameter a position (its index short is not a parameter position).
double* RowValue(const RowSource& s) {
    if (s.fixedParam > 0) return &cFitParams.FitParam(s.fixedParam);
    if (s.derived) return s.derived;
    const int ix = *s.index;
    if (ix < 1 || ix > 28) return nullptr;
    return &cFitParams.FitParam(ix);
}

template <class Fn>
void ForEachSlotRow(Fn fn) {
    FitArrays& a = cFitArrays;
    for (int r = 0; r <= 4; ++r) fn(RowSource{r, nullptr, nullptr, r + 1});
    fn(RowSource{5, &a.ixG2Mean, nullptr, 0});
    fn(RowSource{6, &a.ixG2SD, nullptr, 0});
    fn(RowSource{7, &a.ixSQuad, nullptr, 0});
    fn(RowSource{8, &a.ixSLin, nullptr, 0});
    if (a.cModelLetter == 'S' || a.cModelLetter == 'O') {
        fn(RowSource{9, &a.ixOvlHeight, nullptr, 0});
        fn(RowSource{10, &a.ixOvlMean, nullptr, 0});
        fn(RowSource{11, &a.ixOvlSD, nullptr, 0});
    }
    if (a.cModelLetter == 'T') {
        fn(RowSource{12, &a.ixA1Height, nullptr, 0});
        fn(RowSource{13, &a.ixA1Mean, nullptr, 0});
        fn(RowSource{14, &a.ixA1SD, nullptr, 0});
        fn(RowSource{15, &a.ixA2Height, nullptr, 0});
        fn(RowSource{16, &a.ixA2Mean, nullptr, 0});
        fn(RowSource{17, nullptr, &a.dblA2SD, 0});
        fn(RowSource{18, &a.ixAS0, nullptr, 0});
        fn(RowSource{19, &a.ixAS1, nullptr, 0});
        if (a.lgThirdCycle != 0) {
            fn(RowSource{20, &a.ixB1Height, nullptr, 0});
            fn(RowSource{21, &a.ixB1Mean, nullptr, 0});
            fn(RowSource{22, nullptr, &a.dblB1SD, 0});
            fn(RowSource{23, &a.ixB2Height, nullptr, 0});
            fn(RowSource{24, &a.ixB2Mean, nullptr, 0});
            fn(RowSource{25, nullptr, &a.dblB2SD, 0});
            fn(RowSource{26, &a.ixBS0, nullptr, 0});
            fn(RowSource{27, &a.ixBS1, nullptr, 0});
        }
    }
    if (cFitOptions.OptDebris == 'Y') {
        fn(RowSource{28, &a.ixDebrisAmp, nullptr, 0});
        fn(RowSource{29, &a.ixDebrisSlope, nullptr, 0});
        fn(RowSource{30, &a.ixClumpAmp, nullptr, 0});
        fn(RowSource{31, &a.ixSlicedAmp, nullptr, 0});
        fn(RowSource{32, &a.ixClumpShift, nullptr, 0});
    }
}

}  // namespace

// Rows that the current model does not use, or whose parameter has no position, keep the
// slot's old values.
void CSAVE_MODEL_SLOT(int16_t slot) {
    if (!ValidSlot(slot)) return;
    ForEachSlotRow([slot](const RowSource& s) {
        if (double* v = RowValue(s)) cModelSets.SlotParams(s.row, slot) = *v;
    });
}

void CRESTORE_MODEL_SLOT(int16_t slot) {
    if (!ValidSlot(slot)) return;
    ForEachSlotRow([slot](const RowSource& s) {
        if (double* v = RowValue(s)) *v = cModelSets.SlotParams(s.row, slot);
    });
}

void CSTORE_MODEL_OPTIONS() {
    ModelSets& m = cModelSets;
    const FitOptions& o = cFitOptions;
    m.SlotOption(kSlotOptG2CV, 1) = o.OptG2CV;
    m.SlotOption(kSlotOptAnCV, 1) = o.OptAnCV;
    m.SlotOption(kSlotOptG2G1, 1) = o.OptG2G1;
    m.SlotOption(kSlotOptAddedCV, 1) = o.OptAddedCV;
    m.SlotOption(kSlotOptBkgRefit, 1) = o.OptBkgRefit;
    m.SlotOption(kSlotOptAggregates, 1) = o.OptAggregates;
    m.SlotOption(kSlotOptSlicedNuclei, 1) = cFitArrays.cSlicedNuclei;
    m.SlotSOrder(1) = cFitArrays.iSOrder;
    CMODEL_CODE(o.OptDebris, cFitArrays.cSlicedNuclei, o.OptAggregates, o.OptAnCV, o.OptG2CV, o.OptAddedCV,
                o.OptG2G1, cFitArrays.iSOrder, m.SlotCodeText(1), sizeof(m.SlotCodeText(1)));
}

void CMODEL_CODE(char debris, char sliced, char aggregates, char anCV, char g2CV, char addedCV, char g2g1,
                 int16_t sOrder, char* buf, std::size_t size) {
    if (buf == nullptr || size == 0) return;
    std::memset(buf, 0, size);
    if (debris == 'Y') {
        TextAppendN(buf, size, sliced == 'Y' ? "SL " : "EX ");
        if (aggregates == 'Y') TextAppendN(buf, size, "CL ");
        if (aggregates == 'S') TextAppendN(buf, size, "CS ");
    }
    if (anCV == 'Y' || g2CV == 'Y' || addedCV == 'Y') TextAppendN(buf, size, "CV ");
    if (g2g1 != 'N') TextAppendN(buf, size, "G21 ");
    TextAppendN(buf, size, sOrder == 0 ? "S0" : sOrder == 1 ? "S1" : "S2");
}

void CEXCLUDE_CHANNELS(int16_t low, int16_t high) {
    ExcludeRegions& x = cExcludeRegions;
    if (x.iUsedChannels == 0 || x.iUsedChannels == -1) {
        // The whole data range: the list is rebuilt so that its entries match its count.
        const int first = std::max<int>(cPeakParams.iFirstChannel, 1);
        const int last = std::min<int>(cPeakParams.iLastChannel, kChannels);
        int n = 0;
        for (int c = first; c <= last; ++c) x.UsedChannels(++n) = static_cast<int16_t>(c);
        x.iUsedChannels = static_cast<int16_t>(n);
    }
    const int count = std::clamp<int>(x.iUsedChannels, 0, kChannels);

    int k = 1;
    while (k <= count && x.UsedChannels(k) < low) ++k;
    int removed = 0;
    while (k <= count && x.UsedChannels(k) <= high) {
        ++k;
        ++removed;
    }
    while (k <= count) {
        x.UsedChannels(k - removed) = x.UsedChannels(k);
        ++k;
    }
    x.iUsedChannels = static_cast<int16_t>(count - removed);
}

int16_t CPEAK_MODE_IN_RANGE(double low, double high, double value) {
    const std::string_view mode = TextView(cPeakParams.PeakMode);
    if (mode.empty() || mode == "Reg") return 0;
    if (mode != "Add") return 1;
    return (low <= value && value <= high) ? 1 : 0;
}
