// A second population beside the diploid G1, or the shape of one peak: real G0/G1 peaks are
// rarely Gaussian (a right tail, heavier flanks), and a fit of Gaussian peaks always fits such a
// peak better with a second Gaussian beside it. Here the counts around the two G1 peaks are
// fitted twice, as two Gaussian peaks and as one peak that may carry a tail on either side and
// heavier flanks (each over the same local background of debris and S phase), and the two fits
// are compared by a criterion that charges for every parameter (the Bayesian information
// criterion on the chi-square). Only where the two peaks win clearly is the second population a
// peak of its own.
#pragma once

struct PeakShapeComparison {
    int points = 0;             // channels compared
    double chiOnePeak = 0.0;    // chi-square of one shaped peak
    double chiTwoPeaks = 0.0;   // chi-square of two Gaussian peaks
    double evidence = 0.0;      // the information criterion of one shaped peak less that of two peaks
    double m1 = 0.0, s1 = 0.0, m2 = 0.0, s2 = 0.0;  // the two peaks fitted (centres, SDs)
    double area1 = 0.0, area2 = 0.0;                // and their cells
};

// Compares the two readings of the counts around the peaks at channel values m1 (the taller) and
// m2 with SDs s1 and s2 (the histogram being analysed, `RawHistogram`, over the fit points). False where the
// peaks given are no peaks (then nothing is decided); with fewer channels there than the models
// need (`points`), nothing is fitted.
bool ComparePeakShapes(double m1, double s1, double m2, double s2, PeakShapeComparison* out);

// Whether the second population of the current automatic two-cycle fit (aneuploid 1 beside the
// diploid G1) is only the shape of one G1 peak. Judged on the two peaks as the counts place them:
// the second G1 lies within 1.5 SDs of the first, or one of them holds next to no cells outside
// the other's flank, or one peak with a tail or heavier flanks fits the counts as well as two
// peaks do. A population further from the diploid G1 than a tail reaches is not judged here.
bool SecondPopulationIsPeakShape();

// Whether a peak-shaped excess of the counts at channel value `centre` beside the G1 peak of the
// current one-cycle fit is only that G1 peak's shape (a tail or heavier flanks): one shaped peak
// fits the counts there as well as two peaks do. An excess further from the G1 than a tail
// reaches is not judged here.
bool ExcessIsG1PeakShape(double centre);

// A new automatic run: no second population has been found to be only a peak's shape.
void ForgetPeakShapeVerdict();
