// The G0 peak of a two-parameter density map: position and width on each axis, found from a
// starting point near the peak by parabolas fitted to the marginal sums around it.
#pragma once

#include <cstdint>

class CTarlonDoc;

// A least-squares parabola through values[x - 1] for x = round(lower) .. round(upper) (values is
// read 1-based). A parabola opening downwards with a positive linear term gives its vertex as
// the peak and its width; any other fit, or one more than four widths from the guess or wider
// than 15, gives (guess, 15).
void FitParabola(const double* values, float& peak, float& width, double upper, double lower, float guess);

// The peak of the document's map from its starting point (m_fG0XPeak, m_fG0YPeak): writes the G0
// means and SDs, the marginal sums and their largest values, and moves the starting point to the
// marginal maxima.
void Locate2PPeak(CTarlonDoc* doc);
