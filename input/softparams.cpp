#include "input/softparams.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "input/eventstore.h"
#include "input/fcsreader.h"
#include "input/fileutil.h"
#include "input/gates.h"
#include "input/inputblocks.h"

namespace {

constexpr double kE = 2.7182818;

// Value of a term's function for a stored value x of a parameter of range R. The log arguments
// are x + 1 in integer arithmetic (64-bit, so the largest value does not wrap).
template <int F>
inline double TermValue(int32_t x, double R) {
    if constexpr (F == kSoftLog) return std::log10(static_cast<double>(int64_t(x) + 1));
    else if constexpr (F == kSoftLn) return std::log(static_cast<double>(int64_t(x) + 1));
    else if constexpr (F == kSoftAntilog) return std::pow(10.0, (static_cast<double>(x) * 3.0) / R);
    else if constexpr (F == kSoftAntiln) return std::pow(kE, (static_cast<double>(x) * 3.0) / R);
    else return static_cast<double>(x);
}

// Range term of a function over a parameter range.
double RangeTerm(int f, double R) {
    switch (f) {
    case kSoftLog: return std::log10(R);
    case kSoftLn: return std::log(R);
    case kSoftAntilog: return std::pow(10.0, R);
    case kSoftAntiln: return std::pow(kE, R);
    default: return R;
    }
}

// The formula's value for event i; the operator and both functions are fixed at compile time,
// so the pass over the events takes no decision per event.
template <int F1, int F2, int OP>
struct Formula {
    const int32_t* x1;
    const int32_t* x2;
    double R1, R2, a, c;
    inline double operator()(int32_t i) const {
        const double t1 = a * TermValue<F1>(x1[i], R1);
        if constexpr (OP == kSoftAlone) {
            return t1;
        } else if constexpr (OP == kSoftDivide && F2 == kSoftLinear) {
            return t1 / (c * static_cast<double>(x2[i]) + 1.0);
        } else {
            const double g2 = TermValue<F2>(x2[i], R2);
            if constexpr (OP == kSoftPlus) return t1 + c * g2;
            else if constexpr (OP == kSoftMinus) return t1 - c * g2;
            else if constexpr (OP == kSoftTimes) return (t1 * c) * g2;
            else return t1 / (c * g2);
        }
    }
};

template <class F>
void WithCode(int code, F&& f) {
    switch (code) {
    case 0: f(std::integral_constant<int, 0>{}); break;
    case 1: f(std::integral_constant<int, 1>{}); break;
    case 2: f(std::integral_constant<int, 2>{}); break;
    case 3: f(std::integral_constant<int, 3>{}); break;
    default: f(std::integral_constant<int, 4>{}); break;
    }
}

// Stores the formula's values clipped to 0..M (M finite, 1..kMaxSoftRange); a value that is not
// a number stores 0.
template <class Fm>
void StoreClipped(const Fm& S, int32_t* out, int32_t events, float M) {
    const double hi = M;
    for (int32_t i = 0; i < events; ++i) {
        double s = S(i);
        if (!(s > 0.0)) s = 0.0;  // negative, or not a number
        else if (s > hi) s = hi;
        out[i] = static_cast<int32_t>(s);
    }
}

// Range from the values: the smallest power of two (64 .. kMaxSoftRange) above the largest
// finite value; values stored within 0 .. range - 1.
template <class Fm>
int32_t StoreByValues(const Fm& S, int32_t* out, int32_t events) {
    double top = 0.0;
    for (int32_t i = 0; i < events; ++i) {
        const double s = S(i);
        if (std::isfinite(s) && s > top) top = s;
    }
    int32_t range = 64;
    while (range < kMaxSoftRange && static_cast<double>(range) <= top) range *= 2;
    const double hi = range - 1;
    for (int32_t i = 0; i < events; ++i) {
        double s = S(i);
        if (!(s > 0.0)) s = 0.0;
        else if (s > hi) s = hi;
        out[i] = static_cast<int32_t>(s);
    }
    return range;
}

void AppendTerm(char (&name)[260], float k, int f, const char* parameter) {
    char term[260];
    TextFormat(term, "%5.3f*", static_cast<double>(k));
    TextAppend(name, term);
    switch (f) {
    case kSoftLog: TextAppend(name, "log("); break;
    case kSoftLn: TextAppend(name, "ln("); break;
    case kSoftAntilog: TextAppend(name, "power(10,"); break;
    case kSoftAntiln: TextAppend(name, "power(e,"); break;
    default: break;
    }
    TextAppend(name, parameter);
    if (f != kSoftLinear) TextAppend(name, ")");
}

bool Refuse(int s) {
    TextFormat(MessageText, "Software parameter %d cannot be computed from its definition in %s", s + 1,
               DataFileName);
    EngineMessage(MessageText, "", kMsgOk | kMsgIconExclamation);
    return false;
}

}  // namespace

int SoftParameterSlot(int parameterNumber) {
    const int n = cInputFlags.NumParameters;
    if (parameterNumber < 0) return -1;
    if (parameterNumber < n) return parameterNumber < kMaxParameters ? parameterNumber : -1;
    // Wide arithmetic: a number near the int range must not overflow on its way to the check.
    const int64_t slot = int64_t(parameterNumber) - n + kSoftSlotBase;
    return slot < kMaxParameters ? static_cast<int>(slot) : -1;
}

void SoftParameterName(char (&name)[260], float a, int f1, const char* name1, int op, float c, int f2,
                       const char* name2) {
    TextClear(name);
    AppendTerm(name, a, f1, name1);
    switch (op) {
    case kSoftPlus: TextAppend(name, "+"); break;
    case kSoftMinus: TextAppend(name, "-"); break;
    case kSoftTimes: TextAppend(name, "*"); break;
    case kSoftDivide: TextAppend(name, "/("); break;
    default: return;
    }
    AppendTerm(name, c, f2, name2);
    if (op == kSoftDivide) TextAppend(name, ")");
}

int cCreate_Software_Parameter(int s, float a, int f1, int p1, int op, float c, int f2, int p2, int reportFlag) {
    if (EventStoreFilled == 0) cGateRead(reportFlag);
    if (!ReadStatusIs("NoError")) return 1;

    InputDescriptor& d = cInputDescriptor;
    const int32_t events = std::max(d.EventCount, 0);
    const bool alone = op == kSoftAlone;
    const int slot1 = SoftParameterSlot(p1);
    const int slot2 = alone ? slot1 : SoftParameterSlot(p2);
    // Definitions come from the window and from protocol files: every code, slot and constant is
    // checked before it selects or indexes anything.
    auto usable = [&](int slot) {
        return slot >= 0 && EventSlotHolds(slot, events) && d.ParameterRange[slot] >= 1;
    };
    const bool valid = s >= 0 && s <= 4 && f1 >= 0 && f1 <= 4 && op >= 0 && op <= 4 &&
                       (alone || (f2 >= 0 && f2 <= 4)) && std::isfinite(a) && (alone || std::isfinite(c)) &&
                       usable(slot1) && usable(slot2);
    if (!valid) {
        Refuse(s);
        return 0;
    }

    const int t = kSoftSlotBase + s;
    int32_t* values = EventSlotHolds(t, events) ? Dynamic_Ydat[t] : nullptr;
    const bool wasAllocated = values != nullptr;
    if (!values) {
        values = EventStoreAllocate(t, events);
        if (!values) {
            SetReadStatus("Abort");
            TextFormat(MessageText, "Error allocating Dynamic_Ydat [%d] in cCreate_Software_Parameter of %s", t, DataFileName);
            cTraceError();
            return 0;
        }
    }

    const int32_t R1 = d.ParameterRange[slot1];
    const int32_t R2 = d.ParameterRange[slot2];
    const int g2 = alone ? f1 : f2;
    // The range bound, held in single precision; two linear terms form it in integer arithmetic.
    float M;
    if (f1 == kSoftLinear && g2 == kSoftLinear) {
        int64_t m;
        switch (op) {
        case kSoftPlus:
        case kSoftMinus: m = std::max<int64_t>(R1, R2); break;
        case kSoftTimes: m = int64_t(R1) * R2; break;
        case kSoftDivide: m = R1 / R2; break;
        default: m = R1; break;
        }
        M = static_cast<float>(m);
    } else {
        const double h1 = RangeTerm(f1, R1);
        const double h2 = RangeTerm(g2, R2);
        double m;
        switch (op) {
        case kSoftPlus:
        case kSoftMinus: m = (h2 >= h1) ? h2 : h1; break;
        case kSoftTimes: m = h1 * h2; break;
        case kSoftDivide: m = h1 / h2; break;
        default: m = h1; break;
        }
        M = static_cast<float>(m);
    }

    // Event i's values; a value that is not a number, infinite, negative or beyond the bound
    // never reaches the integer conversion unclipped.
    const int32_t* x1 = Dynamic_Ydat[slot1];
    const int32_t* x2 = Dynamic_Ydat[slot2];
    const bool boundUsable = std::isfinite(M) && M >= 1.0f && M <= static_cast<float>(kMaxSoftRange);
    int32_t range = 0;
    WithCode(f1, [&](auto F1) {
        WithCode(g2, [&](auto F2) {
            WithCode(op, [&](auto OP) {
                const Formula<decltype(F1)::value, decltype(F2)::value, decltype(OP)::value> S{
                    x1, x2, static_cast<double>(R1), static_cast<double>(R2), static_cast<double>(a),
                    static_cast<double>(c)};
                if (boundUsable) {
                    StoreClipped(S, values, events, M);
                    range = static_cast<int32_t>(M);
                } else {
                    range = StoreByValues(S, values, events);
                }
            });
        });
    });

    char name[260];
    SoftParameterName(name, a, f1, d.ParameterName[slot1], op, c, g2, d.ParameterName[slot2]);
    TextClear(d.ParameterName[t]);
    TextCopy(d.ParameterName[t], name);
    d.ParameterRange[t] = range;

    int32_t* scaled = (wasAllocated && EventSlot128Holds(t, events)) ? Dynamic_Ydat_128[t] : nullptr;
    if (!scaled) {
        scaled = EventStoreAllocate128(t, events);
        if (!scaled) {
            SetReadStatus("Abort");
            TextFormat(MessageText, "Error allocating Dynamic_Ydat_128 [%d] in cGateRead of %s", t, DataFileName);
            cTraceError();
            return 0;
        }
        TextFormat(MessageText, "Allocate Dynamic_Ydat & Dynamic_Ydat_128 [%d] in cGateRead of %s", t, DataFileName);
        cTraceInfo();
    }
    const int32_t divisor = std::max<int32_t>(static_cast<int32_t>(range / 128.0 + 0.5), 1);
    EventStoreScale128(values, scaled, events, divisor);

    d.N_Bits[t] = 16;
    DataSetParam[t] = static_cast<int16_t>(t);
    DataSetMode[t] = cDataFileInfo.DataMode;
    DataSetOffsets[t] = d.DataSetOffset;
    return 1;
}
