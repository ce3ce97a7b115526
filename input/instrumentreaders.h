// Readers of the instrument histogram files and plain number lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

void cTolva();
// Reads a one-parameter Tolvane file (text or binary); channels is the count the binary header
// gave (-1 when it gave none). The count read is left in TolvaChannels.
void cTolva1D(int channels);
void cPartec2D();
void cSkatron();
void cReadProvena();
void cReadOrtho();

// 'U' or 'C' for each block of the Skatron file read last, in file order.
extern char SkatronMode[40];
// Channels of the last Tolvane histogram read.
extern int TolvaChannels;

// The text of a file's bytes as a text-mode read sees it: every CR-LF pair becomes one LF, a
// 0x1A byte ends the data, and the text ends at its first NUL byte. A UTF-8 byte-order mark is
// dropped and a UTF-16 text with its mark (either byte order) is read as the same text in UTF-8;
// in a text without any LF but at its very end, every CR ends a line.
std::string TextModeView(const std::vector<char>& bytes);

// The counts of a text (as TextModeView gives it) from `start` on, by the count rule of every
// text histogram: tokens separated by blanks, commas, ';', tabs and line ends, where in a line
// holding a ';' a comma is a decimal mark; each token a whole number from 0 to 2147483647 (also
// written "4e2"). At most `limit` counts are read. False at the first token that is no count,
// with `refusal` naming its line and what stands there; nothing is then taken.
bool ReadCountText(std::string_view text, std::size_t start, std::size_t limit, std::vector<int64_t>& counts,
                   std::string& refusal);

// The file types read by the text reader of histograms and number lists (cPartec2D): every
// type but the FCS, Tolvane, Skatron, Provena and Ortho ones.
bool IsTextReaderType(const char* type);
// Why the bytes of a file are no text that reader can read, or empty when they are: UTF-16
// text without its byte-order mark, a NUL byte before the end of the data (a binary file; a
// marked UTF-16 text is read as its characters), or text of which not one line is mostly numbers
// (an empty text is left to the reader's own "No data" message).
std::string TextReaderRefusal(const std::vector<char>& bytes);
// The message that refuses `path` as a file of `type` ("PARTEC", "ASCII", ...), or empty when
// the type is no text type or the file (read whole) is such a text.
std::string TextTypeRefusalMessage(const std::string& path, const char* type);

// Places counts into RawHistogram (cleared first) and returns the channels: more than 512
// counts are reduced by summing groups of ceil(n / 512) into ceil(n / group) channels, as the
// FCS reader reduces its histograms. Negative counts become 0.
int PlaceHistogramCounts(const std::vector<int64_t>& counts);
