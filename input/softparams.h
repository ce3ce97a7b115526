// Software parameters: derived per-event values TERM1 op TERM2 in event-store slots 35..39.
#pragma once

#include <cstdint>

// Function codes of a term and operator codes of a definition.
enum SoftFunction : int32_t { kSoftLog = 0, kSoftLn = 1, kSoftAntilog = 2, kSoftAntiln = 3, kSoftLinear = 4, kSoftFlowRate = 5 };
enum SoftOperator : int32_t { kSoftPlus = 0, kSoftMinus = 1, kSoftTimes = 2, kSoftDivide = 3, kSoftAlone = 4 };

// The largest range a software parameter takes. A definition whose range bound is not a number,
// is infinite, lies beyond this or below 1 takes its range from its values instead: the smallest
// power of two (at least 64, at most this) above the largest value.
constexpr int32_t kMaxSoftRange = 1 << 24;

// Computes software parameter s (0..4) from one definition of cSoftParams, in column order.
// Returns 1 when computed (or when the last input step had failed), 0 without memory or when
// the definition cannot be computed (a code, slot or constant out of its range, or a term whose
// parameter holds no events); the latter says so in a message naming the file and leaves the
// slot and ReadStatus as they were.
int cCreate_Software_Parameter(int s, float a, int term1Function, int term1Parameter, int op,
                               float c, int term2Function, int term2Parameter, int reportFlag);

// Event-store slot of a parameter number of a definition: file parameters 0..NumParameters-1,
// then the software parameters (slot 35 on); -1 when the number names no slot.
int SoftParameterSlot(int parameterNumber);

// The formula text of a definition, as it becomes the parameter's name.
void SoftParameterName(char (&name)[260], float a, int f1, const char* name1, int op, float c, int f2,
                       const char* name2);
