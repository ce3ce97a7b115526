// Data-file and keyword routines shared by the input engine's readers. They keep no state of
// their own apart from the table of open data files behind the integer handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kClosedHandle = -999;

// Opens the data file at path for reading, never waiting on what stands there: a FIFO swapped in
// at the name is refused, not waited on, and so is a device, a folder or a socket. A name that is
// no link is opened without following one (a link swapped in meanwhile is refused); the user's
// own link is followed, and so is any link in a folder only its owner can change, but a link
// another user made in a folder others can write is refused. Returns a descriptor of a regular
// file (close-on-exec, reading as usual), or -1 with `refusal` saying why, as words that follow
// "it" ("is a FIFO (named pipe), not a file").
int OpenDataFileForReading(const std::string& path, std::string& refusal);
// The first `most` bytes of the data file at path (all of a shorter one), opened as above. False
// when it cannot be opened or read.
bool ReadDataFileStart(const std::string& path, std::size_t most, std::string& bytes);

// Opens a data file for reading. Status 0 and the file's size on success; on failure a message
// "Error Opening " + path + ": it " + why, NumChannels = 0 and status -1 (ReadStatus stays
// "NoError": the caller sets "Abort"). ReadStatus is set to "NoError" first.
void cOpenDataFile(int& handle, int& size, const char* path, int& status);
// Closes a handle from cOpenDataFile and sets it to kClosedHandle; a closed handle is ignored.
void cCloseDataFile(int& handle);

// Reads count bytes at offset, or up to the end of the file when offset + count passes it.
// Nothing read (or a failure): bytes -1 and status -1; else the bytes read and status 0.
void cReadAt(int handle, int fileSize, void* buffer, int64_t offset, int count, int& bytesRead,
             int& status);

// The integer written in the width characters at buffer + offset (leading blanks skipped, digits
// up to the first other character). Characters beyond bufferLength count as the end of the text.
int cHeaderField(const char* buffer, int bufferLength, int offset, int width);
// atol of the text; -1 when there is no text.
long cAtolField(const char* text);
// 1 when the first n characters of a and b are equal (case counts; a text ends at its NUL).
int cStrEqualN(const char* a, const char* b, int n);
// 1-based position of the first occurrence of part in the first textLength characters of text
// (the search also stops at a NUL); 0 when absent or when it starts beyond 32767.
int16_t cStrPos(const char* text, int textLength, const char* part);

// Position of the keyword's first n characters in the buffer, also stored in position.
int16_t cFindKeyword(const char* buffer, int length, const char* keyword, int n, int16_t& position);
// Integer value of a keyword: atol of its value; -1 for an empty value; -999 (position 0) when
// the keyword is missing.
int cKeywordInt(const char* buffer, int length, const char* keyword, int n, const char* delimiter,
                int16_t& position);
// Text value of a keyword, cut to fieldLength - 1 characters; an empty text and position 0 when
// missing. A value of one character is stored as it is, also into a one-character field.
void cKeywordString(const char* buffer, int length, const char* keyword, int n,
                    const char* delimiter, char* destination, int fieldLength, int16_t& position);

// First line of the buffer after at most 55 leading line feeds (more: empty), cut to the field.
void cGetLine(const char* buffer, int length, char* destination, int fieldLength);

// Rebins n 16-bit counts to at most N channels: when n exceeds N, groups of ceil(n / N) are
// summed into N channels; otherwise the values 0..n are copied (one more than the count) and
// the count is n. Values at or beyond valuesAvailable are read as 0. destination holds N + 1.
void cRebinHistogram(const uint16_t* values, int valuesAvailable, int n, float* destination,
                     int N, int& channels);

// Hooks for the error and information texts the engine leaves in MessageText.
void cTraceError();
void cTraceInfo();
