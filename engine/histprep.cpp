// Preparation of a delivered one-parameter histogram before any peak search or fit: axis texts,
// reduction to the chosen channel count, linearization through the linearization file, the
// analysis range, the fit's work arrays with the lightly smoothed weights, and the first peak.
// Labels 110, 111, 610 and 200; the input engine runs the same functions after a read.
#include "engine/histprep.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/blocks.h"
#include "engine/choices.h"
#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "engine/peakanalysis.h"
#include "engine/resultcheck.h"
#include "engine/verdict.h"
#include "engine/startest.h"
#include "engine/unfittedpeak.h"

namespace {

constexpr std::size_t kLinearFileBytes = 1024;  // only this much of the file is read
constexpr int kMaxLinearValues = 22;

void Continue() { lgContinue = 1; }

// A count as a finite double (a NaN or infinity in a curve counts as nothing).
double Count(float v) { return std::isfinite(v) ? static_cast<double>(v) : 0.0; }

// Truncated sum of the first n elements of RawHistogram, the linearization's check total.
long long TruncatedSum(int n) {
    n = std::clamp(n, 0, kChannels);
    double s = 0.0;
    for (int i = 1; i <= n; ++i) s += std::trunc(Count(RawHistogram(i)));
    if (s > 9.0e18) return std::numeric_limits<long long>::max();
    if (s < -9.0e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(s);
}

int ClampToInt(long long v) {
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Adds x to an int total and truncates, as the cell total is kept; never overflows.
int32_t AddTruncated(int32_t total, double x) {
    const double s = std::trunc(static_cast<double>(total) + x);
    if (!(s < 2147483647.0)) return std::numeric_limits<int32_t>::max();
    if (!(s > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(s);
}

// ---- linearization file -------------------------------------------------------------------

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }

bool ParseFloatToken(std::string_view tok, float& out) {
    if (!tok.empty() && tok.front() == '+') tok.remove_prefix(1);
    const auto r = std::from_chars(tok.data(), tok.data() + tok.size(), out);
    return r.ec == std::errc() && r.ptr == tok.data() + tok.size() && std::isfinite(out);
}

// Reads the first bytes of the file (two attempts). Returns false when it cannot be opened.
bool ReadLinearFile(const char* path, std::string& bytes) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::ifstream f(path, std::ios::binary);
        if (!f) continue;
        bytes.assign(kLinearFileBytes + 1, '\0');
        f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(f.gcount(), 0)));
        return true;
    }
    return false;
}

void DefaultLinearTable(LinearTable& t) {
    constexpr float kPoints[6] = {1, 50, 100, 150, 200, 513};
    t.count = 6;
    for (int k = 0; k < 6; ++k) t.trueAt[k] = t.observed[k] = kPoints[k];
}

void ReportUnusableLinearFile(const char* path, const std::string& why) {
    TextFormat(MessageText, "The linearization file %s cannot be used: %s. The histogram was not linearized.", path,
               why.c_str());
    TextCopy(cResultBlock.FitMessageTitle, "Linearization file");
    TextFormat(cResultBlock.FitMessageText, "Linearization file not used (%s): %s", why.c_str(), path);
}

// Adds a count c at position y (element scale) to FitWeight, split between the two elements
// around it.
void SplitCount(double c, double y, int n) {
    if (std::isnan(y)) y = 1.0;
    const int lo = y < 1.0 ? 1 : (y > n ? n : static_cast<int>(std::trunc(y)));
    const int hi = std::min(lo + 1, n);
    double w = 1.0 - (y - lo);
    if (w < 0.0) w = 0.0;
    if (w > 1.0) w = 1.0;
    const double part = std::trunc(c * w + 0.5);
    cFitWeights.FitWeight(lo) += part;
    cFitWeights.FitWeight(hi) += std::trunc(c - part);
}

void DistributePolynomial(const LinearTable& t, int n, double scale) {
    const int terms = -t.count;
    for (int i = 1; i <= n; ++i) {
        const double c = Count(RawHistogram(i));
        if (!(c > 0.0)) continue;
        const double x = i / scale;
        double sum = t.trueAt[0];
        double xp = 1.0;
        for (int k = 1; k < terms; ++k) {
            xp *= x;
            sum += t.trueAt[k] * xp;
        }
        SplitCount(c, scale * sum, n);
    }
}

void DistributePairs(const LinearTable& t, int n) {
    for (int k = 1; k < t.count; ++k) {
        const double a0 = t.trueAt[k - 1], a1 = t.trueAt[k];
        const double b0 = t.observed[k - 1], b1 = t.observed[k];
        const double width = b1 - b0;
        if (!(width > 0.0)) continue;  // a segment without width holds no channel
        const double slope = (a1 - a0) / width;
        const double jFirst = std::max(std::trunc(b0), 1.0);
        const double jLast = std::min(std::trunc(b1) - 1.0, static_cast<double>(n));
        if (jFirst > jLast) continue;  // the segment lies outside the channels
        for (int j = static_cast<int>(jFirst); j <= static_cast<int>(jLast); ++j) {
            const double c = Count(RawHistogram(j));
            if (!(c > 0.0)) continue;
            if (slope == 1.0) {
                // A pure shift: an integral shift moves the whole count, any other is split.
                const double y = j + (a0 - b0);
                if (y == std::trunc(y) && y >= 1.0 && y <= n) {
                    cFitWeights.FitWeight(static_cast<int>(y)) += c;
                    continue;
                }
                SplitCount(c, y, n);
            } else {
                SplitCount(c, (j - b0 + 1.0) * slope + a0 - 1.0, n);
            }
        }
    }
}

// ---- data reduction -------------------------------------------------------------------------

// Evens out a channel count that is one off a power of two (an instrument's extra or missing
// last channel). Sizes that shrink do so only when the dropped channel is empty.
int EvenChannelCount(int n) {
    for (int size : {512, 256, 128, 64, 32}) {
        if (n == size - 1) {
            RawHistogram(size) = 0.0f;  // the new last channel (channel size - 1)
            return size;
        }
        if (n == size + 1 && RawHistogram(size + 1) == 0.0f) return size;
    }
    return n;
}

}  // namespace

bool ParseLinearTable(const std::string& textIn, bool cut, LinearTable& table, std::string& why) {
    std::string_view text(textIn);
    if (text.size() > kLinearFileBytes) {
        text = text.substr(0, kLinearFileBytes);
        cut = true;
    }
    if (const auto eof = text.find('\x1a'); eof != std::string_view::npos) {
        text = text.substr(0, eof);
        cut = false;  // the text ends at its end-of-file mark
    }

    // Tokens, each marked when it runs into the cut end (its rest was not read).
    struct Token {
        std::string_view s;
        bool atCut;
    };
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsSeparator(text[i])) ++i;
        if (i > start) tokens.push_back({text.substr(start, i - start), cut && i == text.size()});
    }

    if (tokens.empty() || tokens[0].atCut) {
        why = "it does not begin with a count";
        return false;
    }
    std::string_view first = tokens[0].s;
    if (!first.empty() && first.front() == '+') first.remove_prefix(1);
    int n = 0;
    const auto r = std::from_chars(first.data(), first.data() + first.size(), n);
    if (r.ec != std::errc() || r.ptr == first.data()) {
        why = "it does not begin with a count";
        return false;
    }
    if (n > kMaxLinearValues || n < -kMaxLinearValues) {
        why = "it announces more than 22 pairs or coefficients";
        return false;
    }
    if (n >= 0 && n < 2) {
        why = "it holds fewer than two pairs";
        return false;
    }
    const std::size_t needed = n > 0 ? 2u * static_cast<std::size_t>(n) : static_cast<std::size_t>(-n);
    if (tokens.size() - 1 < needed || tokens[needed].atCut) {
        why = "it holds fewer values than its count announces";
        return false;
    }

    LinearTable t;
    t.count = static_cast<int16_t>(n);
    for (std::size_t k = 0; k < needed; ++k) {
        float v = 0.0f;
        if (!ParseFloatToken(tokens[k + 1].s, v)) {
            why = "it holds a value that is not a number";
            return false;
        }
        if (n > 0) {
            (k % 2 == 0 ? t.trueAt : t.observed)[k / 2] = v;
        } else {
            t.trueAt[k] = v;
        }
    }
    table = t;
    return true;
}

void CALINEAR() {
    const InputRunCounters counters = CurrentInputRunCounters();
    if (cDataFileInfo.lgLinearized != 0) return;
    if (counters.Regate != 0 && counters.DnaRun == 0) return;

    int n = 0;
    double scale = 1.0;
    if (cHistStats.NewHistogramFlag != 0) {
        if (cHistData.NumChannels >= 512) {
            n = 512;
            scale = 2.0;
        } else {
            n = 256;
        }
    } else {
        n = std::clamp<int>(cHistData.NumChannels, 0, kChannels);
    }

    LinearTable table;
    std::string bytes;
    // The name comes from the saved blocks; read it bounded by its field.
    const std::string pathText(TextView(cFitMisc.LinearFileName));
    const char* path = pathText.c_str();
    // Only a regular file is read: a FIFO or a device there would block the program.
    std::error_code ec;
    const auto kind = std::filesystem::status(path, ec).type();
    if (kind != std::filesystem::file_type::not_found && kind != std::filesystem::file_type::regular &&
        kind != std::filesystem::file_type::none) {
        ReportUnusableLinearFile(path, "it is not a regular file");
        return;
    }
    if (!ReadLinearFile(path, bytes) || bytes.empty()) {
        DefaultLinearTable(table);  // no file: every channel stays where it is
    } else {
        const bool cut = bytes.size() > kLinearFileBytes;
        std::string why;
        if (!ParseLinearTable(bytes, cut, table, why)) {
            ReportUnusableLinearFile(path, why);
            return;
        }
    }

    const long long before = TruncatedSum(cHistData.NumChannelsUsed);
    for (int i = 1; i <= kChannels; ++i) cFitWeights.FitWeight(i) = 0.0;
    if (n >= 1) {
        if (table.count < 0) {
            DistributePolynomial(table, n, scale);
        } else {
            DistributePairs(table, n);
        }
        for (int l = 1; l <= n; ++l) {
            RawHistogram(l) = static_cast<float>(cFitWeights.FitWeight(l));
            cFitWeights.FitWeight(l) = l;
        }
    }
    const long long after = TruncatedSum(cHistData.NumChannelsUsed);
    TextFormat(MessageText, "in CALINEAR, old_count=%d, new_count=%d", ClampToInt(before), ClampToInt(after));
    if (after != before) {
        // The caller shows the warning; the engine only leaves it in the message fields.
        TextCopy(cResultBlock.FitMessageTitle, " ");
        TextCopy(cResultBlock.FitMessageText, TextView(MessageText));
    }
    cDataFileInfo.lgLinearized = 1;
}

void CDATA_REDUCTION() {
    DataVars& dv = cDataVars;
    if (dv.DataRange < 1) dv.DataRange = 256;
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = cHistData.InputHistogram(i);
    const int used = std::clamp<int>(cHistData.NumChannelsUsed, 0, kChannels);
    const int range = dv.DataRange;
    if (used <= range) return;

    double before = 0.0;
    for (int i = 1; i <= used; ++i) before += Count(cHistData.InputHistogram(i));

    const int n = EvenChannelCount(used);
    // The source channels (0-based c at src[c]) and the reduced ones; working from a copy keeps
    // each input channel counted once whatever the group size.
    double src[kChannels];
    for (int c = 0; c < kChannels; ++c) src[c] = Count(RawHistogram(c + 1));
    double out[kChannels] = {};
    const int lastTarget = range - 1;

    const int d = n / range;
    if (d <= 1) {
        // Fewer than two input channels per output channel: channels keep their place and
        // those beyond the range join the last one, so no count is lost.
        for (int c = 0; c < n; ++c) out[std::min(c, lastTarget)] += src[c];
    } else {
        const int h = d / 2;
        const bool odd = (d % 2) != 0;
        int s = 0;
        int j = 1;
        out[0] = src[0];
        for (int l = 1; l <= n - 1; ++l) {
            const double v = src[l];
            if (j != h) {
                out[s] += v;
            } else if (odd) {
                out[s] += v;
                if (s != lastTarget) ++s;
            } else {
                // Split the centre channel between the neighbouring groups; the odd count goes
                // to the lower one.
                const double f = std::trunc(v / 2.0);
                out[s] += f + (std::fmod(std::trunc(v), 2.0) != 0.0 ? 1.0 : 0.0);
                if (s != lastTarget) ++s;
                out[s] += f;
            }
            ++j;
            if (j >= d) j = 0;
        }
    }
    for (int c = 0; c < n; ++c) RawHistogram(c + 1) = c < range ? static_cast<float>(out[c]) : 0.0f;

    double after = 0.0;
    for (int i = 1; i <= range; ++i) after += Count(RawHistogram(i));
    if (after != before) {
        TextFormat(MessageText, "Sum is changed during Data Reduction.  before=%f, after=%f", before, after);
        EngineTrace(MessageText);
    }
}

void CRESET_RUN_FLAGS() {
    cFitOptions.OptAggregates = cModelSets.SlotOption(kSlotOptAggregates, 1);
    cFitOptions.OptBkgRefit = cModelSets.SlotOption(kSlotOptBkgRefit, 1);
    cCurveArrays.SlicedFactor = cBkgParams.KeptSlicedFactor;
    cAnalysisVars.lgSlotPass = 0;
    cPeakParams.lgBkgWindowsSet = 0;
    cHistStats.lgNoisePeak = 0;
}

void CSMOOTH_WEIGHTS() {
    const int last = std::min<int>(cPeakParams.iLastChannel, kChannels);
    if (last < 1) return;
    auto& w = cFitWeights.FitWeight;
    const int first = std::clamp<int>(cPeakParams.iFirstChannel, 1, kChannels);
    double a = w(first);
    for (int i = first; i <= last - 2; ++i) {
        const double b = w(i);
        w(i) = (a + 2.0 * b + w(i + 1)) / 4.0;
        a = b;
    }
    // A range of one channel has no element before its last.
    if (last >= 2) w(last - 1) = (a + 3.0 * w(last - 1)) / 4.0;
}

// 110: axis texts, valley fraction, data reduction and linearization.
void CPREP_HISTOGRAM() {
    // A histogram read anew holds no fit: no verdict of an earlier analysis stays with it.
    StartAutomaticVerdicts(false);
    cPeakMarks.lgNewAnalysis = 0;
    const bool seriesAuto = lgSeriesActive != 0 && cFlagChars.AutoDetectCycle == 'Y';
    cPeakMarks.dblValleyFraction = seriesAuto ? 0.11 : 0.135;
    cHistStats.lgNoThirdCycle = 0;
    TextClear(cPeakParams.PeakMode);

    if (cPeakParams.lgLinearAxis != 0) {
        TextCopy(cFitWeights.CountAxisLabel, "| ~ \\");
        TextCopy(cSampleTexts.DnaAxisTitle, "DNA @ ^");
    } else {
        TextCopy(cFitWeights.CountAxisLabel, "Cell Number");
    }

    if (cHistStats.NewHistogramFlag != 0 && cDataVars.DataRange <= cHistData.NumChannelsUsed) {
        CDATA_REDUCTION();
        cHistData.NumChannels = cDataVars.DataRange;
    }
    CALINEAR();
    states = 111;
    Continue();
}

// 111: the analysis range and the work arrays.
void CSET_DATA_RANGE() {
    lgPeakFitDone = 0;
    lgBkgRepeatPass = (lgSeriesActive == 0 && cPeakParams.lgBkgFitRan != 0 && lgSeriesNext == 0 &&
                       cFitOptions.OptDebrisRepeat == 'Y')
                          ? 1
                          : 0;
    CRESET_RUN_FLAGS();
    CLOAD_SLOT_OPTIONS(1);

    PeakParams& p = cPeakParams;
    const int channels = std::clamp<int>(cHistData.NumChannels, 0, kChannels);
    p.iFirstChannel = 1;
    p.iLastChannel = static_cast<int16_t>(channels);
    if (cHistStats.NewHistogramFlag != 0 && cDataVars.DataRange >= 1 && cDataVars.DataRange < channels)
        p.iLastChannel = cDataVars.DataRange;
    for (int i = channels; i >= std::max(channels / 2, 1); --i) {
        if (RawHistogram(i) > 0.0f) {
            p.iLastChannel = static_cast<int16_t>(i);
            break;
        }
    }

    cAnalysisRange.FirstChan = 1;
    cAnalysisRange.LastChan = static_cast<int16_t>(channels);
    cHistStats.iBkgHighLast = p.iLastChannel;
    cFitArrays.iNumPoints = static_cast<int16_t>(p.iLastChannel - 1);
    cCycleStats.TotalCells = 0;

    bool leadingLow = true;
    for (int i = 1; i <= channels; ++i) {
        const float v = RawHistogram(i);
        // Element i holds channel i - 1: its DNA content is the channel value.
        p.ChannelPos(i) = static_cast<float>(i - 1);
        XDATA(i) = static_cast<float>(i - 1);
        YDATA(i) = v;
        cFitWeights.FitWeight(i) = v;
        cCycleStats.TotalCells = AddTruncated(cCycleStats.TotalCells, Count(v));
        if (v > 1.0f) leadingLow = false;
        if (leadingLow) cFitOptions.iFirstDataChannel = static_cast<int16_t>(i + 1);
    }

    CSMOOTH_WEIGHTS();
    cFitOptions.iAddPeakType = 0;
    states = 610;
    Continue();
}

// 610: the search start and the first (main) peak.
void CFIND_FIRST_PEAK() {
    PeakParams& p = cPeakParams;
    const auto& w = cFitWeights.FitWeight;
    const int last = std::min<int>(p.iLastChannel, kChannels);

    const double startAt = std::trunc(last * cDataVars.SearchLo);
    // A search fraction that is not a number, or out of range, cannot move the start outside
    // the channels.
    iSearchStart = !(startAt >= 1.0) ? 1 : static_cast<int16_t>(std::min(startAt, static_cast<double>(kChannels)));

    // Largest weight in lo..hi (the first of equal maxima); 0 when none is above 0.
    auto largest = [&](int lo, int hi, double& height) {
        int at = 0;
        height = 0.0;
        for (int i = std::max(lo, 1); i <= std::min(hi, kChannels); ++i) {
            if (w(i) > height) {
                height = w(i);
                at = i;
            }
        }
        return at;
    };

    const int half = last / 2;
    while (true) {
        p.iMainPeak = 0;
        p.dblDipG1Height = 0.0;
        if (iSearchStart >= half) break;
        p.iMainPeak = static_cast<int16_t>(largest(iSearchStart, half, p.dblDipG1Height));
        if (p.iMainPeak >= iSearchStart + 2) break;
        iSearchStart = static_cast<int16_t>(iSearchStart + 3);  // the maximum sat at the lower edge
    }

    for (int attempt = 0; attempt < 10 && p.iMainPeak == 0; ++attempt) {
        p.iMainPeak = static_cast<int16_t>(largest(iSearchStart, last, p.dblDipG1Height));
        if (p.iMainPeak == 0) iSearchStart = cAnalysisRange.FirstChan;
    }
    if (p.iMainPeak == 0) {
        p.iMainPeak = 1;
        p.dblDipG1Height = Count(RawHistogram(1));
    }

    p.dblDipG1Mean = p.iMainPeak - 1;
    p.dblDipG1Height = Count(RawHistogram(p.iMainPeak));
    p.dblDipG2Mean = (p.iMainPeak - 1) * cDataVars.dblG2G1Ratio;
    cExcludeRegions.iUsedChannels = -1;
    for (int i = std::max<int>(p.iFirstChannel, 1); i <= last; ++i) {
        cExcludeRegions.UsedChannels(i) = static_cast<int16_t>(i);
        cFitWeights.FitWeight(i) = RawHistogram(i);
    }
    states = 200;
    Continue();
}

// 200: reload the fit arrays from the histogram (start of a new analysis of the same data).
void CLOAD_WORK_ARRAYS() {
    for (int k = 1; k <= 6; ++k) FitPassFlags(k) = 0;
    ForgetFoldedPeak();
    ForgetUnfittedPeak();
    cCycleStats.TotalCells = 0;
    const int lastChan = std::clamp<int>(cAnalysisRange.LastChan, 0, kChannels);
    for (int i = 1; i <= lastChan; ++i) {
        const float v = RawHistogram(i);
        cPeakParams.ChannelPos(i) = static_cast<float>(i - 1);
        XDATA(i) = static_cast<float>(i - 1);
        YDATA(i) = v;
        cFitWeights.FitWeight(i) = v;
        cCycleStats.TotalCells = AddTruncated(cCycleStats.TotalCells, Count(v));
    }
    CSMOOTH_WEIGHTS();
    states = 600;
    Continue();
}
