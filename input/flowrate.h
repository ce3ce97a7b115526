// The FlowRate parameter: for every event, how many events share its time value.
#pragma once

// Creates FlowRate in slotArgument (when slotArgument + 1 == NumParameters) or in software slot
// slotArgument + 35, from the time values of timeSlot. Returns 1 when made (or when the last
// input step had failed), 0 when an event array cannot be allocated.
int cCreate_FlowRate_Parameter(int slotArgument, int timeSlot, int reportFlag);
