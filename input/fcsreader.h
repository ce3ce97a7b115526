// The FCS 2.0 reader: header, TEXT keywords, and the DATA segment as list mode (into the event
// store), one-parameter histograms or correlated two-parameter histograms.
#pragma once

#include <cstdint>

#include "input/inputblocks.h"

// Reader state shared with the instrument readers and the event store.
extern int FileSize;            // bytes of the open data file
extern int FileHandle;          // kClosedHandle when closed
extern int BytesRead;
extern int16_t FcsSignature;    // "FCS2.0", "FCS 2.0" or "FCSV2.0" occurs in the file
extern int16_t TextBegin;       // TEXT's first byte, relative to the header
extern char DataType;           // $DATATYPE ('F' = 32-bit floats)
extern char CytText[50];        // $CYT
extern int TotalBits;           // sum of N_Bits
extern int EventBytes;          // bytes per list-mode event
extern int DataSetCount;
extern int16_t DataSetParam[kMaxParameters];
extern char DataSetMode[kMaxParameters];
extern int DataSetOffsets[kMaxParameters];
extern int16_t KeywordPos;

// Entry of the reader for the file types "FCS" and "BD".
void cReadFCSFile();
// Parses the header and TEXT of the open file; decodes list-mode events at its end.
void cReadText();
// Reads the data set of CurrentParameter (also the re-gate step of label 15).
void cReadDataSet();
void cGFCSdata();
void cListMode();
void cGate1P();
void cRead1P();
void cRead1PHistogram();
void cG_C_Data();

// File position of a DATA offset: header-relative offsets are moved by the header's position.
int64_t DataFilePosition(int64_t dataOffset);
// Shows a message made of a fixed text and DataFileName (composed in MessageText).
void InputMessageWithPath(const char* text, unsigned flags);
