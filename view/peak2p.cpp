/*
 * Runs the peak search on a detached copy of the document's G0 fields: G0Of gathers them,
 * map2p::LocatePeak works on that copy and the histogram, and SetG0 stores the outcome.
 */
#include "view/peak2p.h"

#include <algorithm>

#include "document/tarlondoc.h"

map2p::PeakLocation G0Of(const CTarlonDoc& doc) {
    map2p::PeakLocation g0;
    g0.xPeak = doc.m_fG0XPeak;
    g0.yPeak = doc.m_fG0YPeak;
    g0.xMean = doc.m_fG0XMean;
    g0.yMean = doc.m_fG0YMean;
    g0.xSD = doc.m_fG0XSD;
    g0.ySD = doc.m_fG0YSD;
    // The source array sets the length here and in SetG0, so the marginal arrays on both sides
    // must have equal lengths or one direction overruns.
    std::copy(std::begin(doc.m_dMarginalX), std::end(doc.m_dMarginalX), g0.marginalX);
    std::copy(std::begin(doc.m_dMarginalY), std::end(doc.m_dMarginalY), g0.marginalY);
    g0.marginalXMax = doc.m_fMarginalXMax;
    g0.marginalYMax = doc.m_fMarginalYMax;
    return g0;
}

void SetG0(CTarlonDoc& doc, const map2p::PeakLocation& g0) {
    doc.m_fG0XPeak = g0.xPeak;
    doc.m_fG0YPeak = g0.yPeak;
    doc.m_fG0XMean = g0.xMean;
    doc.m_fG0YMean = g0.yMean;
    doc.m_fG0XSD = g0.xSD;
    doc.m_fG0YSD = g0.ySD;
    std::copy(std::begin(g0.marginalX), std::end(g0.marginalX), doc.m_dMarginalX);
    std::copy(std::begin(g0.marginalY), std::end(g0.marginalY), doc.m_dMarginalY);
    doc.m_fMarginalXMax = g0.marginalXMax;
    doc.m_fMarginalYMax = g0.marginalYMax;
}

void Locate2PPeak(CTarlonDoc* doc) {
    // Without histogram data the earlier G0 values and peak channels stay as they were.
    if (doc == nullptr || doc->m_pHistData == nullptr) return;
    map2p::PeakLocation pk = G0Of(*doc);
    map2p::LocatePeak(doc->m_pHistData->Histogram2D, doc->m_pHistData->Hist2DSize, pk);
    // This overwrites the starting point too, so a repeated call searches from the last peak
    // found.
    SetG0(*doc, pk);
    // The peak channels the subtraction shows ("Ypeak=") and sums its Y band up to: the marginal
    // maxima just found.
    doc->m_f2PPeakX = pk.xPeak;
    doc->m_f2PPeakY = pk.yPeak;
}
