// The document's region objects on the page and the statistics of its regions.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/tarlondoc.h"
#include "platform/messagebox.h"
#include "view/drawobj.h"
#include "view/tarlonview.h"

// Paints the objects in list order and, in one-parameter windows, copies each slotted object's
// rectangle back into the document.
void CTarlonDoc::Draw(platform::DeviceContext& dc, CTarlonView* view) {
    for (CDrawObj* obj : m_objects) {
        // Stays -1 outside two-parameter windows, and for an object that holds no slot there.
        int region = -1;
        if (IsTwoParameterWindow(m_nMode)) {
            for (int k = 0; k < kRegionSlots; ++k) {
                if (m_pP2Regions[k] == obj) {
                    region = k;
                    break;
                }
            }
        }
        obj->Draw(dc, this, region, view);
        if (IsOneParameterWindow(m_nMode)) {
            // The slot keeps the rectangle its marker is drawn at.
            if (m_bQuadMode) {
                for (int q = 0; q < 4; ++q) {
                    if (m_pQuadRegions[q] == obj) {
                        m_rcQuadRegions[q] = obj->m_rcPosition;
                        break;
                    }
                }
            } else {
                for (int k = 0; k < kRegionSlots; ++k) {
                    if (m_pP1Regions[k] == obj) {
                        m_rcP1Regions[k] = obj->m_rcPosition;
                        break;
                    }
                }
            }
        }
        // The tracker is for the screen only: a printout or an inactive view shows no selection.
        // It is drawn right after its own object, so objects later in the list can cover it.
        if (view && view->m_bActive && !dc.IsPrinting() && view->IsSelected(obj)) obj->DrawTracker(dc, this, 1);
    }
}

// Works from the raw histogram: one pass over the region gathers count, peak and weighted sum, a
// second the spread around the mean, a last one the median. The half-height search alone leaves
// the region's limits.
void CTarlonDoc::Get_P1Region_Stats(int i) {
    RegionStats& st = *m_pRegionStats;
    const auto& curve = m_pResultBlock->Curve[kRawHistogram];
    // Channels count from 0 here but the curve is read from 1, so raw(0) is curve(1).
    const auto raw = [&curve](int channel) { return curve(channel + 1); };
    const int n = std::min(m_nXFullScale, static_cast<int>(kChannels));
    if (i < 0 || i >= kRegionSlots) return;
    const int lo = std::max(st.R1LowChan[i], 0);
    // The stored high limit can equal the full scale, one past the last channel: with n at 256, a
    // stored 256 is read as 255.
    const int hi = std::min(n - 1, st.R1HighChan[i]);
    // A range wholly outside the plotted channels keeps the statistics it has.
    if (hi < 0 || lo > n - 1) return;

    float total = 0.0f;
    // The percentage is a share of the whole plotted histogram, so this sum ignores the region's
    // limits.
    for (int k = 0; k < n; ++k) total += raw(k);
    int count = 0;
    float peak = 0.0f;
    int peakChannel = lo;
    float s1 = 0.0f;
    for (int k = lo; k <= hi; ++k) {
        count = static_cast<int>(count + raw(k));
        // The first channel always sets the peak; after that only a strictly higher one replaces
        // it, so the lowest of several equal peaks is kept.
        if (k == lo || raw(k) > peak) {
            peak = raw(k);
            peakChannel = k;
        }
        s1 += static_cast<float>(k) * raw(k);
    }
    // A low limit above the high one gathers nothing and ends here too.
    if (count == 0) {
        // An empty region: zeros, never a division by its count.
        st.R1Count[i] = 0;
        st.R1PctTot[i] = 0.0f;
        st.R1Peak[i] = 0;
        st.R1Mean[i] = st.R1Median[i] = st.R1SD[i] = st.R1CV[i] = st.R1CVhm[i] = 0.0f;
        return;
    }

    // Half-height crossings on both sides of the peak, interpolated between channels.
    const int half = static_cast<int>(peak / 2);
    // Channel 1 stands as the left crossing when no channel below the peak falls to half height;
    // on the right side n plays that part.
    float left = 1.0f;
    for (int m = peakChannel - 1; m >= 0; --m) {
        if (raw(m) <= half) {
            const float step = raw(m + 1) - raw(m);
            // With a peak of 100 at channel 50, raw(49) = 60 and raw(48) = 40, half is 50 and the
            // crossing is 48 + 10 / 20 = 48.5.
            if (step != 0.0f) left = static_cast<float>(m) + (half - raw(m)) / step;
            break;
        }
    }
    float right = static_cast<float>(n);
    for (int l = peakChannel + 1; l < n; ++l) {
        if (raw(l) <= half) {
            const float step = raw(l) - raw(l - 1);
            // The step is negative on this side, which moves the crossing back towards the peak:
            // raw(51) = 80 and raw(52) = 40 give 52 + 10 / -40 = 51.75.
            if (step != 0.0f) right = static_cast<float>(l) + (half - raw(l)) / step;
            break;
        }
    }

    const float mean = s1 / static_cast<float>(count);
    float squares = 0.0f;
    for (int k = lo; k <= hi; ++k) {
        const float d = static_cast<float>(k) - mean;
        squares += d * d * raw(k);
    }
    const float sd = std::sqrt(squares / static_cast<float>(count));
    st.R1Count[i] = count;
    st.R1Peak[i] = peakChannel;
    st.R1Mean[i] = mean;
    st.R1PctTot[i] = total != 0.0f ? static_cast<float>(count) / total * 100.0f : 0.0f;
    st.R1SD[i] = sd;
    // A region at channel 0 has mean 0: no CV rather than a division by zero.
    st.R1CV[i] = mean != 0.0f ? sd * 100.0f / mean : 0.0f;
    // Crossings at 48.5 and 51.75 with a mean of 50 give 3.25 / 50 * 42.6, about 2.77.
    st.R1CVhm[i] = mean != 0.0f ? (right - left) / mean * 42.6f : 0.0f;

    float running = 0.0f;
    st.R1Median[i] = 0.0f;
    for (int k = lo; k <= hi; ++k) {
        running += raw(k);
        // The median is the first channel where the running sum passes half the count; reaching it
        // exactly is not enough. Contents 2, 3, 5 in channels 10 to 12 have half 5, so the median
        // is 12.
        if (running > static_cast<float>(count) / 2.0f) {
            st.R1Median[i] = static_cast<float>(k);
            break;
        }
    }
}

// Projects the region's cells onto both axes, then takes peak, mean, spread and median from each
// projection and the correlation from the sums over the cells.
void CTarlonDoc::Get_P2Region_Stats(int r) {
    if (r < 0 || r >= kRegionSlots) {
        char text[96];
        std::snprintf(text, sizeof text, "Bad Current_P2Region=%d in Get_P2Region_Stats", r);
        platform::ShowMessage(text);
        return;
    }
    m_bRegionChanged = 0;
    m_nRegionTool = 4;
    RegionStats& st = *m_pRegionStats;

    int projX[128] = {};
    int projY[128] = {};
    float sx = 0.0f, sy = 0.0f, sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
    // The cells come from this mask bit while the results go to slot r, so the bit must already
    // belong to that region. A bit outside 0 to 15 selects no cells, and the slot is zeroed below.
    const int bit = m_nRegionMaskBit;
    if (bit >= 0 && bit < 16) {
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                if (!(m_RegionMask[y * 128 + x] & (1u << bit))) continue;
                // Mask and map share one row-by-row layout of 128 columns: x = 3, y = 2 is element
                // 259.
                const int c = m_pHistData->Histogram2D[y * 128 + x];
                if (c == 0) continue;
                projX[x] += c;
                projY[y] += c;
                sx += static_cast<float>(c * x);
                sy += static_cast<float>(c * y);
                sxx += static_cast<float>(c * x * x);
                syy += static_cast<float>(c * y * y);
                sxy += static_cast<float>(c * x * y);
            }
        }
    }

    int count = 0;
    // Each event went into both projections, so summing one gives the count for both axes.
    for (int v : projX) count += v;
    if (count == 0) {
        st.R2Count[r] = 0;
        st.R2PeakX[r] = st.R2PeakY[r] = 0;
        st.R2PctTot[r] = 0.0f;
        st.R2MeanX[r] = st.R2MeanY[r] = st.R2MedianX[r] = st.R2MedianY[r] = 0.0f;
        st.R2SDX[r] = st.R2SDY[r] = st.R2Corr[r] = 0.0f;
        return;
    }
    // A share is of every event the map holds, the total its window shows (of a map file as of a
    // list-mode map), border cells included: a region never holds more than all of them.
    const int events = m_pHistData->HistTotal;

    struct Axis {
        int peak;
        float mean, sd, median;
    };
    const int half = count / 2;
    // Relies on a non-zero count, which the return above ensures; the running sum therefore passes
    // half and a median is found.
    const auto axis = [count, half](const int* proj) {
        Axis a{0, 0.0f, 0.0f, 0.0f};
        float weighted = 0.0f;
        for (int c = 0; c < 128; ++c) {
            if (proj[c] > proj[a.peak]) a.peak = c;
            weighted += static_cast<float>(c) * static_cast<float>(proj[c]);
        }
        a.mean = weighted / static_cast<float>(count);
        float squares = 0.0f;
        for (int c = 0; c < 128; ++c) {
            const float d = static_cast<float>(c) - a.mean;
            squares += d * d * static_cast<float>(proj[c]);
        }
        a.sd = std::sqrt(squares / static_cast<float>(count));
        int running = 0;
        for (int c = 0; c < 128; ++c) {
            running += proj[c];
            if (running > half) {
                a.median = static_cast<float>(c);
                break;
            }
        }
        return a;
    };
    const Axis ax = axis(projX);
    const Axis ay = axis(projY);
    st.R2Count[r] = count;
    st.R2PctTot[r] = events > 0 ? static_cast<float>(count) / static_cast<float>(events) * 100.0f : 0.0f;
    st.R2PeakX[r] = ax.peak;
    st.R2PeakY[r] = ay.peak;
    st.R2MeanX[r] = ax.mean;
    st.R2MeanY[r] = ay.mean;
    st.R2MedianX[r] = ax.median;
    st.R2MedianY[r] = ay.median;
    st.R2SDX[r] = ax.sd;
    st.R2SDY[r] = ay.sd;
    const float n = static_cast<float>(count);
    // This is zero when all events share one column, as d is when they share one row; the
    // correlation then has no value and 999 is stored instead.
    const float a = n * sxx - sx * sx;
    const float d = n * syy - sy * sy;
    // One event each at (1,1) and (3,3) gives a = d = 2 * 10 - 16 = 4, and so 4 / (2 * 2) = 1.
    st.R2Corr[r] = (a <= 0.0f || d <= 0.0f) ? 999.0f : (n * sxy - sx * sy) / (std::sqrt(a) * std::sqrt(d));
}
