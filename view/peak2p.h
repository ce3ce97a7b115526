// The G0 peak of a two-parameter document, found from its starting point
// (CTarlonDoc::m_fG0XPeak, m_fG0YPeak) in the document's copy of the map.
#pragma once

#include "input/map2p.h"

class CTarlonDoc;

// Writes the document's G0 means, widths, marginal sums and maxima, and moves its starting point
// and its peak channels (m_f2PPeakX, m_f2PPeakY) to the marginal maxima. Nothing for a null
// document.
void Locate2PPeak(CTarlonDoc* doc);

// The document's G0 values (starting point, means, widths, marginal sums and maxima) as a peak
// location, and back: what Locate2PPeak reads and writes, and what a trial alignment keeps.
map2p::PeakLocation G0Of(const CTarlonDoc& doc);
void SetG0(CTarlonDoc& doc, const map2p::PeakLocation& g0);
