// The input engine's global blocks: work copies the input engine computes on and the saved
// copies the Parameter Selection window, the application and the batch pipeline fill before
// they send a pair. None of them is copied into documents. The protocol file stores
// cSoftParams_Saved byte for byte, so every layout here is fixed and asserted in inputblocks.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/blocks.h"

constexpr int kMaxParameters = 40;      // parameters a data file may describe
constexpr int kMaxFileSlots = 35;       // event-store slots for the file's own parameters
constexpr int kSoftSlotBase = 35;       // first event-store slot of the software parameters
constexpr int kRangeGates = 17;         // parameter gates 0..11, software gates 12..16
constexpr int kRegionGates = 5;         // region gates of the two-parameter windows

struct InputFlags {
    int32_t BitsKeyword;     // last of $BITS, $P1B, $P1R looked up; -999 when missing
    int32_t FirstRange;      // range of parameter 1 (one-parameter histogram reader)
    int32_t FirstDataPos;    // bookkeeping of that reader
    int16_t NumParameters;   // parameters of the current file (at most 40; 35 once decoded)
};

struct GateCounters {
    int16_t DnaCount;        // entries of DnaParamList
    int16_t DnaIndex;        // 1-based current entry of DnaParamList
    int16_t MultiStarted;    // a read ended at label 11: parameters must be chosen
    int16_t Regate;          // build the histogram again from the data in memory
    int16_t DnaRun;          // walk the DNA-window list one entry per read
    int16_t DnaRunEnd;       // the walk is over
    int16_t unused6;
    int16_t LastShort;       // cleared at the start of every read; read by nothing
};

struct InputDescriptor {
    int32_t DataBegin;       // first byte of DATA (relative to the FCS header)
    int32_t DataLength;      // DataEnd - DataBegin + 1
    int32_t DataEnd;         // last byte of DATA
    int32_t DataSetOffset;   // offset of the current data set inside DATA
    int32_t EventCount;      // $TOT, or -999 until a reader computes it
    int32_t HeaderOffset;    // file position of the FCS header
    int32_t NextData;        // $NEXTDATA
    int16_t ModeCSwapShift;  // 8 for a big-endian file
    int16_t InstrumentFlag;
    int16_t ByteOrder[4];
    int16_t OldStyleType;    // mode given by $TYPE '1' or '2'
    int16_t SysIsHP;
    int16_t BigEndian;       // multi-byte DATA values are big-endian
    int16_t HistKind;        // 1 DNA window, -1 one-parameter gate window, -2 two-parameter gate window
    int16_t Hist2DParamX;
    int16_t Hist2DParamY;
    char FileSubtype[10];    // "BD" ($BITS) or "NewBD" ($P1B)
    int32_t ParameterRange[kMaxParameters];
    int32_t N_Bits[kMaxParameters];
    char ParameterName[kMaxParameters][260];
    // Gates: range gates 0..16, region gates 0..4.
    int32_t GateOn[kRangeGates];
    int32_t GateEverything[kRangeGates];
    int16_t GateParam[kRangeGates];       // event-store slot tested
    int16_t GateLow[kRangeGates];         // lowest passing value, inclusive
    int16_t GateHigh[kRangeGates];        // highest passing value, inclusive
    int16_t GateScale[kRangeGates];       // printed in the gate report only
    int32_t RegionGateOn[kRegionGates];
    int32_t RegionGateEverything[kRegionGates];
    int16_t RegionGateX[kRegionGates];
    int16_t RegionGateY[kRegionGates];
    int16_t GateNumber[kRangeGates];      // 1-based place in the gating chain
    int16_t RegionGateNumber[kRegionGates];
    int16_t CurrentGate1P;                // gate index of the one-parameter gate window being read
    int16_t CurrentGate2P;                // region-gate index of the two-parameter window being read
    // The DNA-window walk and the parameter being read.
    Arr1<int16_t, 17> DnaParamList;       // 1-based parameters of the checked DNA windows
    int16_t CurrentParameter;             // 1-based parameter being read
    int16_t HistParameter;                // 0-based event-store slot being histogrammed
};

// The five software-parameter definitions, stored column by column: eight columns of five
// 32-bit cells, entry s being the s-th cell of each column.
struct SoftParams {
    float Term1Const[5];
    int32_t Term1Func[5];    // 0 log, 1 ln, 2 antilog, 3 antiln, 4 linear, 5 marks FlowRate
    int32_t Term1Param[5];
    int32_t Operator[5];     // 0 +, 1 -, 2 *, 3 /, 4 TERM1 alone
    float Term2Const[5];
    int32_t Term2Func[5];
    int32_t Term2Param[5];
    int32_t Defined[5];
};

extern InputFlags cInputFlags, cInputFlags_Saved;
extern GateCounters cGateCounters, cGateCounters_Saved;
extern InputDescriptor cInputDescriptor, cInputDescriptor_Saved;
extern SoftParams cSoftParams, cSoftParams_Saved;

// 1 while the Parameter Selection window runs the input engine to open its gate and DNA windows.
struct GateWindowFlag {
    int16_t Flag;
};
extern GateWindowFlag cGateWindowFlag, cGateWindowFlag_Saved;

// The input fields of the shared data-file block, by the input engine's names.
inline char (&ReadStatus)[20] = cDataFileInfo.ReadStatus;

// Sample texts the readers fill: they live in the result block and the sample-text block.
inline char (&SampleTitle)[25] = cResultBlock.SampleTitle;
inline char (&SampleTexts)[4][28] = cResultBlock.SampleTexts;
inline char (&SampleDescription)[260] = cSampleTexts.SampleDescription;

// Engine-private state of the input driver.
extern int32_t ReadDone;                     // 0 at label 10, 1 once the read is finished
extern char HistogramParameterName[260];     // parameter the last histogram was built from
// The short name ($PnN) of each parameter of the file last read, where the file gives one: the
// parameter's name in `ParameterName` also carries its long name, free text typed per tube.
extern char ParameterShortName[kMaxParameters][260];
// The name that tells a parameter of the file in memory from another one at the same number: its
// short name ($PnN) where the file gives one (and its whole name begins with it), else its whole
// name; nothing for a slot beyond the file's own parameters. Batches and protocols compare
// parameters by it.
std::optional<std::string> AcquiredParameterKey(int slot);

// True when ReadStatus begins with the given text over its length.
bool ReadStatusIs(const char* text);
// Replaces ReadStatus (nothing is ever appended to it).
void SetReadStatus(const char* text);
