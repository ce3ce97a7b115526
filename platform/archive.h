// The archive encoding of the program's document files, region files and region clipboard:
// little-endian values, length-prefixed strings, counts, and persistent objects framed with
// their class names (a new class: 0xFFFF, schema, name; a class seen before: 0x8000 + its
// index; an object seen before: its index; null: 0).
//
// Loading checks every size against the bytes it has and throws ArchiveError on anything it
// cannot read: a short block, an unknown class, a schema that differs, a reference to an index
// that does not exist, a count above the caller's bound. An object whose record fails is deleted
// before the error leaves ReadObject, so a failed load leaks nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/docview.h"
#include "platform/logfont.h"

namespace platform {

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CArchive;

// An object that writes and reads its own record.
class CSerializable : public CObject {
public:
    // The class name written into archives.
    virtual const char* ClassName() const = 0;
    virtual uint16_t Schema() const { return 0; }
    virtual void Serialize(CArchive& ar) = 0;
};

// The classes an archive can create while loading, by name.
class ClassRegistry {
public:
    using Factory = std::function<CSerializable*()>;
    void Add(const std::string& name, uint16_t schema, Factory create);
    const Factory* Find(const std::string& name, uint16_t schema) const;

private:
    struct Entry {
        uint16_t schema;
        Factory create;
    };
    std::map<std::string, Entry> classes_;
};

class CArchive {
public:
    // A storing archive (bytes grow in Buffer()).
    CArchive();
    // A loading archive over a copy of the bytes; objects are made from the registry.
    CArchive(std::vector<uint8_t> bytes, const ClassRegistry* registry);

    bool IsLoading() const { return loading_; }
    bool IsStoring() const { return !loading_; }
    // The document the objects belong to (set by the owner of the archive).
    void* m_pDocument = nullptr;

    const std::vector<uint8_t>& Buffer() const { return bytes_; }
    std::size_t Remaining() const { return bytes_.size() - pos_; }

    // ---- Values ---------------------------------------------------------------------------
    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void WriteF32(float v);
    void WriteF64(double v);
    void WriteBytes(const void* data, std::size_t n);
    void WriteString(const std::string& s);
    void WriteCount(uint32_t n);
    void WriteLogFont(const LogFont& f);

    uint8_t ReadU8();
    uint16_t ReadU16();
    int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    float ReadF32();
    double ReadF64();
    void ReadBytes(void* data, std::size_t n);
    // At most maxLength characters (a longer string is an error).
    std::string ReadString(std::size_t maxLength = 65535);
    // A count above maxCount is an error.
    uint32_t ReadCount(uint32_t maxCount);
    LogFont ReadLogFont();

    // ---- Objects --------------------------------------------------------------------------
    void WriteObject(const CSerializable* obj);
    // Reads one object reference. A new object is created, read and returned (the caller owns
    // it). A reference to an object read before in this archive is refused unless back
    // references are allowed (the caller then must not take ownership twice).
    CSerializable* ReadObject(bool allowBackReference = false);

private:
    void Need(std::size_t n) const;

    bool loading_;
    std::vector<uint8_t> bytes_;
    std::size_t pos_ = 0;
    const ClassRegistry* registry_ = nullptr;
    // Storing: index of each class name and object written.
    std::map<std::string, uint32_t> storedClasses_;
    std::map<const CSerializable*, uint32_t> storedObjects_;
    // Loading: what each index stands for.
    struct LoadedEntry {
        bool isClass;
        std::string className;
        uint16_t schema;
        CSerializable* object;
    };
    std::vector<LoadedEntry> loaded_;  // index 1 is element 0
    uint32_t nextIndex_ = 1;
};

}  // namespace platform
