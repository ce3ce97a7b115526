// Routines of the input engine whose own files have not been written yet. Readers that are not
// here yet refuse the file with a message naming it; the rest do nothing. A file that
// implements its routines removes its section here.
#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "input/fcsreader.h"
#include "input/gates.h"
#include "input/inputblocks.h"
#include "input/instrumentreaders.h"
#include "input/softparams.h"

// ---- gates ----
void cGateReport(int16_t, int16_t (&chain)[kGateChainLength], int16_t& xSlot, int16_t& ySlot) {
    TextClear(MessageText);
    for (auto& c : chain) c = -1;
    xSlot = ySlot = 0;
}
void cClearMaskBit() {}

// ---- softparams ----
int cCreate_Software_Parameter(int, float, int, int, int, float, int, int, int) { return 1; }

// ---- instrumentreaders ----
char SkatronMode[40];

namespace {
void RefuseFileType() {
    SetReadStatus("NotSupp");
    InputMessageWithPath("This data file type cannot be read yet: ", kMsgOk | kMsgIconStop);
}
}  // namespace

void cTolva() { RefuseFileType(); }
void cTolva1D(int) { RefuseFileType(); }
void cPartec2D() { RefuseFileType(); }
void cSkatron() { RefuseFileType(); }
void cReadProvena() {
    SetReadStatus("NotSupp");
    TextCopy(MessageText, "Provena file type is yet to be implemented! ");
    EngineMessage(MessageText, "", kMsgOk | kMsgIconStop);
}
void cReadOrtho() {
    SetReadStatus("NotSupp");
    TextCopy(MessageText, "Ortho file type is yet to be implemented! ");
}
