/*
 * Loads one FCS 2.0 data file: it parses the header and TEXT into cInputDescriptor, then turns the
 * DATA segment into what the acquisition mode calls for. cReadFCSFile runs cReadText first and
 * cReadDataSet after it, because the second relies on the widths, ranges, offsets and mode the
 * first leaves behind. List-mode events go to the event store and are histogrammed through the
 * gates, single histograms land in RawHistogram, and two-parameter maps in Histogram2D. Success or
 * failure travels in the shared ReadStatus, not in return values, so it has to be tested after
 * each stage.
 */
#include "input/fcsreader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/enginestate.h"
#include "engine/hooks.h"
#include "input/eventstore.h"
#include "input/fileutil.h"
#include "input/gates.h"

int FileSize;
int FileHandle = kClosedHandle;
int BytesRead;
int16_t FcsSignature;
int16_t TextBegin;
char DataType;
char CytText[50];
int TotalBits;
int EventBytes;
int DataSetCount;
// DataSetParam, DataSetMode and DataSetOffsets are parallel: index CurrentParameter - 1 selects
// the zero-based parameter, the mode and the byte offset of one data set.
int16_t DataSetParam[kMaxParameters];
char DataSetMode[kMaxParameters];
int DataSetOffsets[kMaxParameters];
// Every TextSegment lookup passes this on, and zero afterwards means the keyword was not found.
// The next lookup replaces it, so test it before asking for another keyword.
int16_t KeywordPos;

namespace {

// The file is closed before the handle is overwritten; the other order would lose the handle and
// leave the file open.
void ResetReaderState() {
    if (FileHandle != kClosedHandle) cCloseDataFile(FileHandle);
    FileHandle = kClosedHandle;
    FileSize = BytesRead = 0;
    FcsSignature = TextBegin = 0;
    DataType = 0;
    TextClear(CytText);
    TotalBits = EventBytes = DataSetCount = 0;
    std::memset(DataSetParam, 0, sizeof DataSetParam);
    std::memset(DataSetMode, 0, sizeof DataSetMode);
    std::memset(DataSetOffsets, 0, sizeof DataSetOffsets);
    KeywordPos = 0;
}
EngineResetRegistration reg(&ResetReaderState);

// The header and TEXT lie within this many bytes of the file's start: every position the parse
// uses is a 16-bit value (header search, TEXT begin, keyword positions inside the TEXT).
constexpr int kTextWindow = 4 * 32768;

// The parse's view of the TEXT: keywords are looked up from its first byte to its last.
struct TextSegment {
    // Points into the shared window buffer and owns nothing, so the view is good only until the
    // next cReadText refills that buffer.
    const char* text = nullptr;
    int length = 0;
    // The delimiter is the first byte of the TEXT; the second element stays zero, so the pair also
    // works as a terminated string.
    char delimiter[2] = {0, 0};

    int Int(const char* keyword) const {
        return cKeywordInt(text, length, keyword, static_cast<int>(std::strlen(keyword)), delimiter, KeywordPos);
    }
    void String(const char* keyword, char* destination, int fieldLength) const {
        cKeywordString(text, length, keyword, static_cast<int>(std::strlen(keyword)), delimiter,
                       destination, fieldLength, KeywordPos);
    }
    // The field is a single byte with no room for a terminator, which is why the length passed is
    // 1 and the result is a char, not a text.
    char Char(const char* keyword) const {
        char c = 0;
        String(keyword, &c, 1);
        return c;
    }
};

// The TEXT window is read into a buffer taken with the first file and kept: a new one for every
// file would be fresh pages from the system each time, cleared before the read fills them.
char* TextWindowBuffer() {
    // The nothrow form gives null when memory is short, and the next call then tries again because
    // the pointer is still empty. The extra byte holds the zero that cReadText puts after the last
    // byte read.
    static std::unique_ptr<char[]> buffer;
    if (!buffer) buffer.reset(new (std::nothrow) char[kTextWindow + 1]);
    return buffer.get();
}

// Records the status and shows the message but does not end the parse: each caller has to return
// by itself.
void Fail(const char* text, const char* status = "Abort") {
    SetReadStatus(status);
    InputMessageWithPath(text, kMsgOk | kMsgIconStop);
}

bool StatusOk() { return ReadStatusIs("NoError"); }

}  // namespace

// The message is built in the shared MessageText, so whatever that held before is lost.
void InputMessageWithPath(const char* text, unsigned flags) {
    TextCopy(MessageText, text);
    TextAppend(MessageText, DataFileName);
    EngineMessage(MessageText, "", flags);
}

// Offsets in the header count from the header, not from the start of the file. With HeaderOffset
// 254, a data offset of 1024 is file position 1278. The sum is made in 64 bits so that a huge
// offset cannot wrap past the file size checks.
int64_t DataFilePosition(int64_t dataOffset) {
    return static_cast<int64_t>(cInputDescriptor.HeaderOffset) + dataOffset;
}

// During a regate or a DNA run the file is neither opened nor parsed again: the descriptor and the
// event store from the earlier load are used as they stand.
void cReadFCSFile() {
    const GateCounters& g = cGateCounters;
    if (!g.Regate && !g.DnaRun && !g.DnaRunEnd) {
        int status = 0;
        cOpenDataFile(FileHandle, FileSize, DataFileName, status);
        if (status != 0) {
            SetReadStatus("Abort");
            return;
        }
        DataSetCount = 0;
        // Has to be zero before cReadText, which copies it into the DataSetOffsets entry of every
        // slot.
        cInputDescriptor.DataSetOffset = 0;
        cReadText();
        if (!StatusOk()) {
            cHistData.NumChannels = 0;
            cCloseDataFile(FileHandle);
            return;
        }
    }
    cReadDataSet();
    if (!StatusOk()) {
        InputMessageWithPath("Error Readint Data portion in ", kMsgOk | kMsgIconStop);
        cHistData.NumChannels = 0;
    }
    cCloseDataFile(FileHandle);
}

// Nothing in here sets ReadStatus back to NoError, so it must be so on entry: an older failure
// would keep the event store from being filled and make the caller give up.
void cReadText() {
    InputDescriptor& d = cInputDescriptor;
    d.OldStyleType = 0;
    const int window = std::min(FileSize, kTextWindow);
    char* const buffer = TextWindowBuffer();
    if (!buffer) {
        TextCopy(MessageText, "Error allocate pbuffstring in cReadText of ");
        TextAppend(MessageText, DataFileName);
        cTraceError();
        return;
    }
    TextCopy(MessageText, "Allocate pbuffstring in cReadText of ");
    TextAppend(MessageText, DataFileName);
    cTraceInfo();

    int status = 0;
    BytesRead = 0;
    if (window > 0) cReadAt(FileHandle, FileSize, buffer, 0, window, BytesRead, status);
    // A negative count would put the terminator before the buffer.
    const int have = std::max(BytesRead, 0);
    buffer[have] = '\0';  // the parse reads the bytes read and this end, nothing beyond
    const char* buf = buffer;

    // Where the header stands.
    d.HeaderOffset = cStrPos(buf, have, "HP LIF") ? 254 : 0;
    // cStrPos counts from 1 and gives 0 for no match, hence the minus 1: a match at position 129
    // puts the header at offset 128. This overrides the 254 chosen above, while the spellings
    // tested in the else branch leave the offset alone.
    if (int16_t p = cStrPos(buf, have, "FCS2.0")) {
        d.HeaderOffset = p - 1;
        FcsSignature = 1;
    } else {
        FcsSignature = (cStrPos(buf, have, "FCS 2.0") || cStrPos(buf, have, "FCSV2.0")) ? 1 : 0;
    }
    const int h = d.HeaderOffset;
    TextSegment tv;
    int textEnd = 0;

    // The parse is a lambda called on the spot, so a return on any error leaves only the parse.
    // The byte order table and the closing trace below still run.
    [&] {
        // The last header field used starts at 34 and is 8 characters long, so 42 bytes from the
        // header must have been read before any field is taken.
        if (h + 42 > have || !cStrEqualN(buf + h, "FCS", 3)) {
            Fail("cReadText fails to find KeyWord FCS in ");
            return;
        }
        // Later versions place their segments by other rules; reading them by these would
        // give data that is not the file's.
        if (cStrEqualN(buf + h, "FCS3", 4)) {
            // NotSupp marks a file that is understood but not handled, while the default Abort
            // marks one that is damaged or incomplete.
            Fail("Only FCS 2.0 data files can be read: FCS 3 data are not supported in ", "NotSupp");
            return;
        }
        const int textStart = cHeaderField(buf, have, h + 10, 8);
        textEnd = cHeaderField(buf, have, h + 18, 8);
        d.DataBegin = cHeaderField(buf, have, h + 26, 8);
        d.DataEnd = cHeaderField(buf, have, h + 34, 8);
        // Both ends belong to the segment, hence the plus 1: bytes 1000 to 1999 are 1000 bytes.
        // The difference is taken in 64 bits and clamped, since two extreme offsets would overflow
        // an int.
        d.DataLength = static_cast<int>(std::clamp<int64_t>(int64_t(d.DataEnd) - d.DataBegin + 1, INT_MIN, INT_MAX));
        // A DATA segment that ends before it begins holds nothing: an event count made from its
        // length would be negative.
        if (d.DataEnd < d.DataBegin) {
            Fail("Error in the DATA segment's offsets in cReadText of ");
            return;
        }
        // The TEXT must begin inside the bytes read and, when its end is given, end inside the file.
        if (textStart < 1 || textStart > 32767 || h + textStart >= have ||
            (textEnd >= textStart && DataFilePosition(textEnd) >= FileSize)) {
            Fail("Error finding TextStart in cReadText of ");
            return;
        }
        TextBegin = static_cast<int16_t>(textStart);
        tv.text = buf + h + textStart;
        tv.length = have - (h + textStart);
        // Without a usable end the TEXT runs to the last byte read. With one, 58 to 157 gives 100
        // bytes, but never more than the window holds.
        if (textEnd >= textStart) tv.length = std::min(tv.length, textEnd - textStart + 1);
        tv.delimiter[0] = tv.text[0];

        // Sample texts.
        char(&st)[4][28] = SampleTexts;
        // The first keyword that yields a text wins; the later ones are tried only while the field
        // is still empty.
        for (const char* k : {"SAMPLE ID", "$SAMPLE", "$CELLS", "$TITLE"})
            if (!st[0][0]) tv.String(k, st[0], 28);
        for (const char* k : {"SAMPLE TAG", "$SMNO", "$SAMPLE_NU", "$SAMP_DES1"})
            if (!st[1][0]) tv.String(k, st[1], 28);
        tv.String("$SRC", st[2], 28);
        tv.String("PATIENT NAME", st[3], 28);
        TextClear(SampleTitle);
        // The title takes the first filled text in the order $SRC, sample name, sample tag,
        // patient name, cut to 24 characters to leave room for the terminator.
        for (int i : {2, 0, 1, 3})
            if (!SampleTitle[0] && st[i][0]) TextCopyN(SampleTitle, 25, TextView(st[i]).substr(0, 24));

        DataType = tv.Char("$DATATYPE");
        char mode = tv.Char("$MODE");
        if (mode != 'U' && mode != 'L' && mode != 'C') {
            // Files without a usable $MODE may describe themselves by $TYPE 1 or 2. These are
            // marked as old style, and their parameter names are then not looked up.
            mode = tv.Char("$TYPE");
            if (mode != '1' && mode != '2') {
                cDataFileInfo.DataMode = mode;
                Fail("Error finding Mode Type in cReadText of ");
                return;
            }
            d.OldStyleType = 1;
        }
        cDataFileInfo.DataMode = mode;

        TextClear(d.FileSubtype);
        // The keyword that supplies the width also decides the subtype: $BITS gives BD, $P1B gives
        // NewBD, and $P1R alone leaves it empty. Presence is judged by KeywordPos, not by the
        // value, so a value of zero still counts as found.
        cInputFlags.BitsKeyword = tv.Int("$BITS");
        if (KeywordPos) {
            TextCopy(d.FileSubtype, "BD");
        } else {
            cInputFlags.BitsKeyword = tv.Int("$P1B");
            if (KeywordPos) {
                TextCopy(d.FileSubtype, "NewBD");
            } else {
                cInputFlags.BitsKeyword = tv.Int("$P1R");
                if (!KeywordPos) {
                    Fail("Error finding Bit information in cReadText of ");
                    return;
                }
            }
        }

        d.InstrumentFlag = 0;
        d.ModeCSwapShift = 0;
        TextClear(CytText);
        tv.String("$CYT", CytText, 50);
        if (cStrEqualN(CytText, "RUTEX", 5) || cStrEqualN(CytText, "PROVENA", 7)) d.InstrumentFlag = 1;
        else if (cStrEqualN(CytText, "Brask", 5)) d.InstrumentFlag = FcsSignature == 0 ? 1 : 0;
        char sys[50] = {};
        tv.String("$SYS", sys, 50);
        d.SysIsHP = (cStrEqualN(sys, "HP", 2) || cStrEqualN(sys, "H.P", 3)) ? 1 : 0;

        char byteOrder[50] = {};
        tv.String("$BYTEORD", byteOrder, 50);
        // The instrument name outranks $BYTEORD, and the system name is used only when $BYTEORD is
        // missing. A value such as "1,2,3,4" starts with 1 and means least significant byte first;
        // "4,3,2,1" means most significant first.
        if (cStrEqualN(CytText, "Acumen Explorer", 15)) d.BigEndian = 1;
        else if (byteOrder[0]) d.BigEndian = byteOrder[0] == '1' ? 0 : 1;
        else d.BigEndian = (d.SysIsHP || cStrEqualN(sys, "CHRONYS", 7)) ? 1 : 0;

        d.EventCount = tv.Int("$TOT");
        // A count below zero is no count (an empty value reads as -1 and counts as missing).
        if (KeywordPos && d.EventCount < -1) {
            Fail("Error in the $TOT value in cReadText of ");
            return;
        }
        d.NextData = cStrEqualN(CytText, "Velantis TN 730", 15) ? 0 : tv.Int("$NEXTDATA");

        char key[16];
        const int par = tv.Int("$PAR");
        if (par > kMaxParameters) {
            Fail("Too many parameters is found in cReadText of ");
            return;
        }
        int n = par;
        if (n < 1) {
            n = 0;
            // Without a $PAR count the highest numbered parameter with a positive width or range
            // sets it. If $P6R is 1024 and nothing above 6 is described, n becomes 6. Searching
            // downwards means gaps in the lower numbers do no harm.
            for (int k = kMaxParameters; k >= 1 && n == 0; --k) {
                TextFormat(key, "$P%dB", k);
                d.N_Bits[k - 1] = tv.Int(key);
                if (d.N_Bits[k - 1] > 0) {
                    n = k;
                    break;
                }
                TextFormat(key, "$P%dR", k);
                d.ParameterRange[k - 1] = tv.Int(key);
                if (d.ParameterRange[k - 1] > 0) n = k;
            }
        }
        if (n < 1) {
            // Nothing gives a parameter count: there is nothing to read.
            Fail("No parameters are described in cReadText of ");
            return;
        }
        cInputFlags.NumParameters = static_cast<int16_t>(n);

        cDataFileInfo.DataDims = 0;
        int64_t bitsTotal = 0;
        for (int i = 0; i < n; ++i) {
            TextFormat(key, "$P%dR", i + 1);
            int32_t range = tv.Int(key);
            // A range of 65536 is replaced unless the instrument is CyView. The last case also
            // forces big-endian order, which still takes effect because the ByteOrder table is
            // filled only after the parse.
            if (range == 65536) {
                if (cStrEqualN(CytText, "Influx", 6)) range = 4096;
                else if (!cStrEqualN(CytText, "CyView", 6)) {
                    range = 256;
                    d.BigEndian = 1;
                }
            }
            TextFormat(key, "$P%dB", i + 1);
            int32_t bits = tv.Int(key);
            // No value is wider than 64 bits; a wider one is refused before it joins the sum.
            if (bits > 64) {
                Fail("error in N_Bits value while reading file ", "NotSupp");
                return;
            }
            // Values of 9 to 15 bits are treated as filling two whole bytes, so a 10-bit parameter
            // counts as 16 in TotalBits and EventBytes.
            if (bits >= 9 && bits <= 15) bits = 16;
            d.N_Bits[i] = bits;
            bitsTotal += bits;
            if (range < 1) range = (bits > 0 && bits <= 31) ? bits * bits : 0;
            d.ParameterRange[i] = range;
        }
        TotalBits = static_cast<int>(std::clamp<int64_t>(bitsTotal, INT_MIN, INT_MAX));
        if (TotalBits < 1) {
            // With no widths given, an equal width is worked out from the data size: 80000 bytes,
            // 4 parameters and 10000 events give 80000 / 4 / 10000 * 8 = 16 bits each and a
            // TotalBits of 64. Without an event count the width becomes 0, which list mode refuses
            // below.
            const int64_t per = (d.EventCount > 0) ? int64_t(d.DataLength) / n / d.EventCount * 8 : 0;
            for (int i = 0; i < n; ++i) d.N_Bits[i] = static_cast<int32_t>(std::clamp<int64_t>(per, 0, 64));
            TotalBits = static_cast<int>(std::clamp<int64_t>(per * n, 0, INT_MAX));
        }
        // Widths beyond what a value can hold, or left unknown, would misplace every event.
        for (int i = 0; i < n; ++i)
            if (d.N_Bits[i] < 0 || d.N_Bits[i] > 64) {
                Fail("error in N_Bits value while reading file ", "NotSupp");
                return;
            }
        // A listed parameter of width 0 occupies no byte of an event: list mode cannot place it.
        if (mode == 'L')
            for (int i = 0; i < n; ++i)
                if (d.N_Bits[i] == 0) {
                    Fail("A parameter of width 0 is listed in ", "NotSupp");
                    return;
                }

        // All slots are cleared, not just the first n, so that names from an earlier file with
        // more parameters do not linger.
        for (auto& name : d.ParameterName) TextClear(name);
        for (auto& name : ParameterShortName) TextClear(name);
        if (!d.OldStyleType) {
            for (int i = 0; i < n; ++i) {
                char(&name)[260] = d.ParameterName[i];
                TextFormat(key, "$P%dN", i + 1);
                tv.String(key, name, 260);
                // The short name is taken before the long name is joined on: "FL1" with "CD4"
                // stays "FL1" here while ParameterName becomes "FL1-CD4".
                TextCopy(ParameterShortName[i], TextView(name));
                char suffix[260] = {};
                TextFormat(key, "$P%dS", i + 1);
                tv.String(key, suffix, 260);
                // Some instruments repeat the name as its long name: it is not doubled.
                if (suffix[0] && std::strcmp(suffix, name) != 0) {
                    if (name[0]) TextAppend(name, "-");
                    TextAppend(name, suffix);
                }
                if (!name[0]) {
                    // A keyword named only "$Pn" (followed by the delimiter) carries the name.
                    TextFormat(key, "$P%d%c", i + 1, tv.delimiter[0]);
                    tv.String(key, name, 260);
                }
            }
        }

        // List-mode float data are decoded as 32-bit values: a parameter of another width would
        // be read as zeros (narrower) or from the wrong bytes (wider).
        if (mode == 'L' && DataType == 'F')
            for (int i = 0; i < n; ++i) {
                if (d.N_Bits[i] == 32) continue;
                // The width as the file gives it (9 to 15 bits were widened to 16 above).
                TextFormat(key, "$P%dB", i + 1);
                const int32_t given = tv.Int(key);
                char text[160];
                TextFormat(text, "Float data ($DATATYPE F) need 32 bits per value, but parameter %d (%.40s) has %s %d in ",
                           i + 1, d.ParameterName[i], key, static_cast<int>(KeywordPos ? given : d.N_Bits[i]));
                Fail(text, "NotSupp");
                return;
            }

        DataSetCount = 0;
        if (mode != 'C' && mode != '2') {
            // Each slot maps to its own parameter with one common mode and offset, software slots
            // included, so CurrentParameter can select any slot up to kMaxParameters.
            for (int i = 0; i < kMaxParameters; ++i) {
                DataSetParam[i] = static_cast<int16_t>(i);
                DataSetMode[i] = mode;
                DataSetOffsets[i] = d.DataSetOffset;
            }
            DataSetCount = kMaxParameters;
        }
        EventBytes = 0;
        // Each width is turned into bytes on its own before adding: eight 16-bit parameters make
        // an event of 16 bytes.
        for (int i = 0; i < n; ++i) EventBytes += d.N_Bits[i] / 8;
        // A list-mode file that counts no event ($TOT 0), or whose DATA segment holds not one
        // whole event, has nothing to gate or fit.
        if (mode == 'L' && (d.EventCount == 0 || d.DataLength < std::max(EventBytes, 1))) Fail("No events are stored in ");
    }();

    // Gives 4, 3, 2, 1 for big-endian data and 1, 2, 3, 4 otherwise.
    for (int k = 0; k < 4; ++k) d.ByteOrder[k] = static_cast<int16_t>(d.BigEndian ? 4 - k : k + 1);
    // Events are decoded only after a clean parse, when widths, offsets and byte order are
    // settled. Decoding can fail too and then sets ReadStatus, which cReadFCSFile tests on return.
    if (cDataFileInfo.DataMode == 'L' && StatusOk()) cFillDynamic_Ydat();
    TextCopy(MessageText, "Free pbuffstring in cReadText of ");
    TextAppend(MessageText, DataFileName);
    cTraceInfo();
}

// Any failure of cGFCSdata, NotSupp included, is turned into Abort here, so the caller cannot tell
// the two apart.
void cReadDataSet() {
    InputDescriptor& d = cInputDescriptor;
    d.CurrentParameter = std::max<int16_t>(d.CurrentParameter, 1);
    if (d.CurrentParameter > kMaxParameters) {
        SetReadStatus("Abort");
    } else {
        d.DataSetOffset = DataSetOffsets[d.CurrentParameter - 1];
        cGFCSdata();
    }
    if (!StatusOk()) {
        SetReadStatus("Abort");
        TextFormat(MessageText, "Error in cGFCSdata while reading %s.", DataFileName);
        EngineMessage(MessageText, "", kMsgOk | kMsgIconStop);
    }
}

void cGFCSdata() {
    // Clears the status left by earlier stages, so a failure of cReadText has to be tested before
    // this point.
    SetReadStatus("NoError");
    switch (cDataFileInfo.DataMode) {
    case 'L':
        cListMode();
        // Only Abort is reported here, because cGate1P has already shown its own message when it
        // sets NotSupp.
        if (ReadStatusIs("Abort")) InputMessageWithPath("Error in cListMode while reading ", kMsgOk | kMsgIconStop);
        break;
    case 'C': cG_C_Data(); break;
    case 'U': cRead1P(); break;
    default: break;
    }
}

void cListMode() {
    SetReadStatus("NoError");
    const GateCounters& g = cGateCounters;
    // Events are counted only when exactly one of Regate and DnaRun is set and DnaRunEnd is not.
    // On a plain first load all three are zero, so this call just settles the parameter and the
    // dimensions and returns.
    const bool build = ((g.Regate != 0) != (g.DnaRun != 0)) && !g.DnaRunEnd;
    InputDescriptor& d = cInputDescriptor;
    if (cStrEqualN(cDataFileInfo.DataFileType, "BD", 2) || cStrEqualN(cDataFileInfo.DataFileType, "FCS", 3)) {
        if (d.CurrentParameter < 1 || d.CurrentParameter > kMaxParameters) {
            SetReadStatus("Abort");
            return;
        }
        // The table holds zero-based numbers: parameter 3 reads entry 2, which holds 2, and
        // becomes 3 again.
        d.CurrentParameter = static_cast<int16_t>(DataSetParam[d.CurrentParameter - 1] + 1);
    }
    cDataFileInfo.DataDims = d.HistKind == -2 ? 2 : 1;
    if (!build) return;
    if (cDataFileInfo.DataDims == 1) {
        cGate1P();
    } else {
        cGateRead(0);
        cHistData.TotalEvents = cHistData.HistTotal;
    }
}

void cGate1P() {
    InputDescriptor& d = cInputDescriptor;
    const int k = d.CurrentParameter;
    // The width test covers file parameters only; slots above NumParameters have no width in the
    // file to test.
    if (k >= 1 && k <= cInputFlags.NumParameters && k <= kMaxParameters) {
        const int bits = d.N_Bits[k - 1];
        if (bits != 8 && bits != 16 && bits != 32) {
            SetReadStatus("NotSupp");
            TextFormat(MessageText, "error in N_Bits value while reading file %s", DataFileName);
            EngineMessage(MessageText, "", kMsgOk | kMsgIconStop);
            return;
        }
    }
    // A missing or empty $TOT is made good from the segment size: four 16-bit parameters are 8
    // bytes per event, so 80000 bytes hold 10000 events. An event size below one byte gives 0
    // instead of a division by zero.
    if (d.EventCount < 1) {
        const int bytes = static_cast<int16_t>(TotalBits) / 8;
        d.EventCount = bytes > 0 ? d.DataLength / bytes : 0;
    }
    cHistData.NumChannels = 0;
    cGateRead(0);
}

void cRead1P() {
    const int32_t range = cInputDescriptor.ParameterRange[0];
    if (range > 4096) {
        SetReadStatus("NotSupp");
        InputMessageWithPath("Implementation Restriction A/D Channels must be <= 4096. Bad PnR infromation in ",
                             kMsgOk | kMsgIconStop);
        return;
    }
    cInputFlags.FirstRange = range;
    cInputFlags.FirstDataPos = cInputFlags.FirstDataPos / 8 + cInputDescriptor.DataBegin;
    cHistData.NumChannels = static_cast<int16_t>(std::max(range, 0));
    cRead1PHistogram();
}

// Reads the stored histogram of CurrentParameter and reduces it to at most 512 channels in
// RawHistogram. Nothing there is changed until the whole histogram has been read.
void cRead1PHistogram() {
    InputDescriptor& d = cInputDescriptor;
    const int k = d.CurrentParameter;
    if (k < 1 || k > std::min<int>(cInputFlags.NumParameters, kMaxParameters)) {
        SetReadStatus("NotSupp");
        InputMessageWithPath("error reading file ", kMsgOk | kMsgIconStop);
        return;
    }
    const int bits = d.N_Bits[k - 1];
    const int32_t range = d.ParameterRange[k - 1];
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        SetReadStatus("NotSupp");
        InputMessageWithPath("error in N_Bits value while reading file ", kMsgOk | kMsgIconStop);
        return;
    }
    int64_t offset = d.DataBegin;
    // Histograms lie one after another, so those of the earlier parameters are skipped. One with
    // 1024 channels of 16 bits takes 2048 bytes, which puts parameter 2 at DataBegin + 2048 before
    // DataSetOffset is added. Negative widths or ranges count as zero so that they cannot move the
    // offset backwards.
    for (int j = 1; j < k; ++j)
        offset += int64_t(std::max(d.N_Bits[j - 1], 0)) * std::max(d.ParameterRange[j - 1], 0) / 8;
    offset += d.DataSetOffset;
    const int width = bits / 8;
    const int64_t size = int64_t(range) * width;
    const int64_t position = DataFilePosition(offset);
    // Every data set lies inside the file and has at most 4096 channels.
    bool opened = false;
    // The file may be closed at this point, since cReadFCSFile does not open it for a regate. It
    // is closed again below only if it was opened here.
    if (FileHandle == kClosedHandle) {
        int status = 0;
        cOpenDataFile(FileHandle, FileSize, DataFileName, status);
        if (status != 0) {
            SetReadStatus("Abort");
            return;
        }
        opened = true;
    }
    std::vector<uint8_t> raw;
    // Both start as failures, so when the bounds test skips the read, the check below reports it
    // like a failed read.
    int got = -1, status = -1;
    if (range >= 1 && range <= 4096 && offset >= 0 && position + size <= FileSize) {
        raw.assign(static_cast<std::size_t>(size), 0);
        cReadAt(FileHandle, FileSize, raw.data(), position, static_cast<int>(size), got, status);
    }
    if (opened) cCloseDataFile(FileHandle);
    if (status != 0 || got != size) {
        SetReadStatus("NotSupp");
        InputMessageWithPath("error reading file ", kMsgOk | kMsgIconStop);
        return;
    }
    // Builds the value from its most significant byte down. Little-endian bytes are therefore
    // taken from the last to the first: 34 12 in hexadecimal becomes 1234.
    auto value = [&](int64_t r) -> uint32_t {
        const uint8_t* b = raw.data() + r * width;
        uint32_t v = 0;
        for (int i = 0; i < width; ++i) {
            const int byte = d.BigEndian ? i : width - 1 - i;
            v = (v << 8) | b[byte];
        }
        return v;
    };
    // Larger histograms are reduced by summing groups of channels, to at most 512 channels.
    const int32_t group = (range + 511) / 512;
    const int32_t channels = (range + group - 1) / group;
    // The whole array is cleared, so channels of a longer earlier histogram do not remain behind
    // the new ones.
    for (int i = 1; i <= kChannels; ++i) RawHistogram(i) = 0.0f;
    cHistData.HistTotal = 0;
    for (int32_t c = 0; c < channels; ++c) {
        double sum = 0.0;
        for (int32_t q = 0; q < group; ++q) {
            const int64_t r = int64_t(c) * group + q;
            // The last group may be short: 1001 channels in groups of 2 make 501, and the last one
            // would otherwise read channel 1001, past the end of the data.
            if (r < range) sum += value(r);
        }
        RawHistogram(c + 1) = static_cast<float>(sum);
        // The running total stops at INT_MAX instead of overflowing, since 32-bit channel values
        // can add up to more.
        cHistData.HistTotal = static_cast<int32_t>(std::min<double>(cHistData.HistTotal + sum, INT_MAX));
    }
    cHistData.NumChannels = static_cast<int16_t>(channels);
}

// Reads a stored square map into Histogram2D and derives its totals and peaks. It opens the file
// through a handle of its own and leaves FileHandle alone.
void cG_C_Data() {
    InputDescriptor& d = cInputDescriptor;
    HistData& hd = cHistData;
    d.ModeCSwapShift = d.BigEndian ? 8 : 0;
    cInputFlags.NumParameters = 1;
    const int32_t P = d.ParameterRange[0];
    // Only sides of 64, 100 and 128 are accepted; others give -1, which fails the test below. As
    // that test wants two bytes per cell, only 16-bit maps pass: side 64 gives 64 * (64 * 16 / 8)
    // = 8192 bytes. The DATA length may differ by up to 2 bytes.
    const int64_t expected = (P == 64 || P == 100 || P == 128) ? int64_t(P) * (int64_t(P) * d.N_Bits[0] / 8) : -1;
    const int64_t position = DataFilePosition(d.DataBegin) + (P == 128 ? d.DataSetOffset : 0);
    // A map of another size, or one whose bytes do not match the DATA segment or the file,
    // cannot be read: say so instead of leaving the old map in place.
    if (expected != int64_t(P) * P * 2 || std::llabs(expected - d.DataLength) > 2 || position < 0 ||
        position + expected > FileSize) {
        SetReadStatus("NotSupp");
        InputMessageWithPath("error reading file ", kMsgOk | kMsgIconStop);
        return;
    }
    hd.Peak2DCount = hd.Interior2DPeak = 0;
    hd.TotalEvents = hd.Interior2DTotal = 0;
    int handle = kClosedHandle, size = 0, status = 0;
    cOpenDataFile(handle, size, DataFileName, status);
    if (status != 0) {
        SetReadStatus("Abort");
        return;
    }
    std::vector<uint8_t> raw(static_cast<std::size_t>(expected), 0);
    int got = 0;
    cReadAt(handle, size, raw.data(), position, static_cast<int>(expected), got, status);
    cCloseDataFile(handle);
    if (got != expected) {
        SetReadStatus("NotSupp");
        InputMessageWithPath("error reading file ", kMsgOk | kMsgIconStop);
        return;
    }
    // Rows are always 128 cells apart, so a smaller map fills only part of the grid and the rest
    // must not keep old counts. Column 2 of row 1 is cell 130 for every map size.
    std::memset(hd.Histogram2D, 0, sizeof hd.Histogram2D);
    int64_t total = 0, interior = 0;
    uint16_t interiorPeak = 0, peak = 0;
    for (int y = 0; y < P; ++y)
        for (int x = 0; x < P; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * P + x) * 2;
            const uint16_t c = static_cast<uint16_t>(raw[at] | (raw[at + 1] << 8));
            hd.Histogram2D[y * 128 + x] = c;
            total += c;
            // The interior leaves out the outermost row and column on each side, so counts piled
            // up at the edges do not enter the interior total and peak.
            const bool inner = x >= 1 && x <= P - 2 && y >= 1 && y <= P - 2;
            if (inner) {
                interior += c;
                interiorPeak = std::max(interiorPeak, c);
            }
            if (inner || y == 0 || y == P - 1) peak = std::max(peak, c);
        }
    // Sums are kept in 64 bits and capped here, because the cells of a full map can add up to more
    // than a 32-bit total holds.
    hd.TotalEvents = static_cast<int32_t>(std::min<int64_t>(total, INT_MAX));
    hd.Interior2DTotal = static_cast<int32_t>(std::min<int64_t>(interior, INT_MAX));
    hd.Interior2DPeak = static_cast<int16_t>(interiorPeak);
    hd.Peak2DCount = static_cast<int16_t>(peak);
    hd.Hist2DSize = static_cast<int16_t>(P);
    if (d.InstrumentFlag || cStrEqualN(cDataFileInfo.DataFileType, "BD", 2)) d.InstrumentFlag = 1;
    hd.NumChannels = hd.Hist2DSize;
    hd.HistTotal = hd.TotalEvents;
}
