// The analysis document file (".trln") and the objects-only form the region files use.
//
// The file is a flat little-endian archive found by position: a header, the objects-only flag,
// then either the draw-object list (region files) or the whole analysis (document files), and
// the embedded-item list at the end. One layout routine serves both directions, so the writer
// and the reader cannot drift apart.
//
// Loading never half-applies a file: every value is read into a staging image that starts as a
// copy of what it replaces; only when the whole file has been read and checked does the image go
// into the document, the application settings and the shared globals. A truncated, foreign or
// damaged file leaves all of them as they were.
//
// Saving never loses the previous file: the bytes go to a temporary file beside it, which is
// then renamed over the old one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/tarlondoc.h"
#include "platform/archive.h"

// The version every file is written with.
constexpr int16_t kDocFileVersion = 307;
// The OLE item table that travels through the file: entries 1..472 (entry 0 is not stored);
// entry 471 is the item count of the last file read, entry 472 the multi-item flag.
constexpr int kDocViewTableSize = 473;
// Most draw objects a region file may hold, and most bytes a document file may have.
constexpr uint32_t kMaxFileObjects = 4096;
constexpr std::size_t kMaxDocumentFileBytes = 64u * 1024u * 1024u;

extern int g_bSaveObjectsOnly;    // 1 while region files are written: the objects-only form
extern int g_bLoadedObjectsOnly;  // the objects-only flag of the last file read
extern int g_DocViewTable[kDocViewTableSize];

// Application values that only the document file gives a place (they travel through it and
// are restored from it): the page-slot ints (element 3 non-zero makes the background dialog
// take its stored settings), the per-curve options and three reserved ints.
struct DocFileAppValues {
    int32_t pageSlotInt[5] = {};
    int32_t curveOption[16] = {};
    int32_t docReserved[3] = {};
};
extern DocFileAppValues g_DocFileAppValues;

// One value of a model dialog's stored settings: an int or a float, as the dialog's layout says.
using DialogFileValue = LastPeakSettings::Slot;

// The kinds of the values a ModelCode's dialog stores, in file order ('i' int, 'f' float); empty
// for codes that store none (0, 4100 and unknown codes).
const char* DialogValueKinds(int code);

// The whole file as bytes (storing direction of CTarlonDoc::Serialize).
std::vector<uint8_t> StoreDocumentBytes(CTarlonDoc& doc);
// Reads a whole file into the document (loading direction). Throws platform::ArchiveError on
// anything it cannot read; then nothing has changed.
void LoadDocumentBytes(CTarlonDoc& doc, const std::vector<uint8_t>& bytes);

// Reads a region file (the objects-only form) into the document: its draw objects are appended
// to the list. A file of the whole-analysis form is refused; so is anything ReadDocumentFile
// refuses. A file of no bytes holds no objects and reads as such.
void LoadRegionBytes(CTarlonDoc& doc, const std::vector<uint8_t>& bytes);

// Writes the document file at `path`, replacing an existing file only when the new one is
// complete. On failure shows a message naming the file and returns false.
bool WriteDocumentFile(CTarlonDoc& doc, const std::string& path);
// Reads the document file at `path` into the document. On failure shows a message naming
// `shownName` (the file the user chose; `path` when empty) and returns false, changing nothing.
bool ReadDocumentFile(CTarlonDoc& doc, const std::string& path, const std::string& shownName = {});

// Reads the region file at `path` into the document (LoadRegionBytes); on failure shows a
// message naming the file and returns false, changing nothing.
bool ReadRegionFile(CTarlonDoc& doc, const std::string& path);

// A protocol's or region file's name relative to the protocol folder, or a full path as it
// stands; empty (no file) for a relative name while there is no protocol folder
// (document/regionfiles.cpp).
std::string InProtocolFolder(const std::string& name);

// Whether a path names a document file (".trln" in any case), which opens as a document.
bool IsDocumentFilePath(const std::string& path);

// The step that actually writes the bytes (tests replace it to make a write fail). Returns false
// and fills `error` on failure; the old file must then be whole.
using DocumentFileWriter = std::function<bool(const std::string& path, const std::string& bytes, std::string* error)>;
DocumentFileWriter& DocumentFileWriteStep();

// Fills DocumentShell().loadDocumentFile. The program calls it once at start-up, before the
// first document is opened.
void InstallDocumentFile();
