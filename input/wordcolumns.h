// De-interleaving list-mode events: the 16-bit words of chosen columns of a run of event records,
// copied into one contiguous run per column. Most list-mode files store every parameter in a
// whole number of 16-bit words; taking those words out eight events at a time, by transposing
// 8 x 8 blocks of words in vector registers, costs a fraction of copying them one by one.
#pragma once

#include <cstdint>

// Copies, for each k < count, the word at byte 2 * words[k] of each of n records (stride bytes
// apart, starting at records) to out[k * outStride + e], e being the record's index. A word is
// read in the given byte order. Every word must lie within its record (2 * words[k] + 2 <=
// stride); no byte outside the n records is read.
void ExtractWordColumns(const uint8_t* records, int stride, int32_t n, bool bigEndian, const int* words, int count,
                        uint16_t* out, int32_t outStride);
