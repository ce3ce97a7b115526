// The list-mode event store: one int array of event values per parameter slot, with a copy
// scaled to 0..127 for the two-parameter map and the region gates. Slots 0..34 hold the file's
// parameters, 35..39 the software parameters; FlowRate takes the slot after the last file
// parameter, or a free software slot.
#pragma once

#include <cstdint>

#include "input/inputblocks.h"

extern int32_t* Dynamic_Ydat[kMaxParameters];
extern int32_t* Dynamic_Ydat_128[kMaxParameters];
extern int16_t YdatAllocated[kMaxParameters];
extern int16_t Ydat128Allocated[kMaxParameters];
extern int16_t YdatCount;        // arrays of Dynamic_Ydat allocated
extern int16_t Ydat128Count;     // arrays of Dynamic_Ydat_128 allocated
extern int16_t EventStoreFilled; // the current file's DATA has been decoded
// Elements each allocated array holds (readers of a slot never index past them).
extern int32_t YdatLength[kMaxParameters];
extern int32_t Ydat128Length[kMaxParameters];

// Decodes the DATA segment of DataFileName into the store (first call for a file), then creates
// the software and FlowRate parameters again (every call). Failures set ReadStatus.
void cFillDynamic_Ydat();
// The IEEE single-precision value of 4 bytes, most significant first (a NaN reads as +infinity).
float cBigEndianFloat(const uint8_t* bytes);
// Frees the whole store.
void cFreeDynamic_Ydat();
// Copies the count list of slot CurrentParameter - 1 into RawHistogram.
void Copy_from_Dynamic_Ydat_to_DdeData();

// Allocates a zero-filled array of count values for a slot (releasing what the slot held) and
// keeps the flags and counts; null when there is no memory (the slot then holds nothing).
int32_t* EventStoreAllocate(int slot, int32_t count);
int32_t* EventStoreAllocate128(int slot, int32_t count);
// True when a slot holds at least count values (and, for the scaled copy, count scaled values).
bool EventSlotHolds(int slot, int32_t count);
bool EventSlot128Holds(int slot, int32_t count);
// True when a parameter name marks a time parameter ("ADC11", "TIME", "Time").
bool IsTimeParameterName(const char* name);
// The 128-scale copy of slot values with divisor d: (v + 1) / d clipped to 0..127.
void EventStoreScale128(const int32_t* values, int32_t* scaled, int32_t count, int32_t divisor);
