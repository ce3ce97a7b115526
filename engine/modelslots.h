// Model slots, model code text and channel exclusion.
#pragma once

#include <cstddef>
#include <cstdint>

// Copy the current parameters into model slot 1..6 and back.
void CSAVE_MODEL_SLOT(int16_t slot);
void CRESTORE_MODEL_SLOT(int16_t slot);

// Stores the current options and S order into slot 1 and rebuilds slot 1's code text.
void CSTORE_MODEL_OPTIONS();

// Builds a model code text from the option characters and the S order into buf (size chars).
void CMODEL_CODE(char debris, char sliced, char aggregates, char anCV, char g2CV, char addedCV, char g2g1,
                 int16_t sOrder, char* buf, std::size_t size);

// Removes the channels low..high from the list of channels the fit may use.
void CEXCLUDE_CHANNELS(int16_t low, int16_t high);

// 0 when `PeakMode` is empty or "Reg", 1 for any mode other than "Add", and for "Add" 1 exactly
// when low <= value <= high.
int16_t CPEAK_MODE_IN_RANGE(double low, double high, double value);
