// The G0 peak of a two-parameter document, found from its starting point
// (CTarlonDoc::m_fG0XPeak, m_fG0YPeak) in the document's copy of the map.
#pragma once

class CTarlonDoc;

// Writes the document's G0 means, widths, marginal sums and maxima, and moves its starting point
// to the marginal maxima. Nothing for a null document.
void Locate2PPeak(CTarlonDoc* doc);
