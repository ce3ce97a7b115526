#include "view/peak2p.h"

#include <algorithm>

#include "document/tarlondoc.h"
#include "input/map2p.h"

void Locate2PPeak(CTarlonDoc* doc) {
    if (doc == nullptr || doc->m_pHistData == nullptr) return;
    map2p::PeakLocation pk;
    pk.xPeak = doc->m_fG0XPeak;
    pk.yPeak = doc->m_fG0YPeak;
    map2p::LocatePeak(doc->m_pHistData->Histogram2D, doc->m_pHistData->Hist2DSize, pk);
    doc->m_fG0XPeak = pk.xPeak;
    doc->m_fG0YPeak = pk.yPeak;
    doc->m_fG0XMean = pk.xMean;
    doc->m_fG0YMean = pk.yMean;
    doc->m_fG0XSD = pk.xSD;
    doc->m_fG0YSD = pk.ySD;
    std::copy(std::begin(pk.marginalX), std::end(pk.marginalX), doc->m_dMarginalX);
    std::copy(std::begin(pk.marginalY), std::end(pk.marginalY), doc->m_dMarginalY);
    doc->m_fMarginalXMax = pk.marginalXMax;
    doc->m_fMarginalYMax = pk.marginalYMax;
}
