/*
 * Turns values and object graphs into a flat byte buffer and back. The writers append to the
 * buffer, while the readers advance one position through it after Need has confirmed that the
 * bytes are there. Objects and class names share a single run of index numbers starting at 1.
 * Storing and loading must hand these numbers out in the same order, because a repeated object or
 * class is written as its number alone. Each object's Serialize calls back into the same archive,
 * so nested objects recurse through WriteObject and ReadObject.
 */
#include "platform/archive.h"

#include <cstring>
#include <memory>

namespace platform {

namespace {
// The 16-bit tags divide one number space: 1 to 0x7FFE is an object index, and the same range with
// the top bit set is a class index. 0x7FFF announces a 32-bit tag, whose own top bit then marks a
// class.
constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
// Stays well below the top bit of a 32-bit tag, so an index can never be mistaken for a class
// mark.
constexpr uint32_t kMaxIndex = 0x3FFFFFFE;
}  // namespace

// Adding a name again replaces its entry, so a name has one schema at a time.
void ClassRegistry::Add(const std::string& name, uint16_t schema, Factory create) {
    classes_[name] = Entry{schema, std::move(create)};
}

// The pointer leads into the map entry; it is not a copy of the factory.
const ClassRegistry::Factory* ClassRegistry::Find(const std::string& name, uint16_t schema) const {
    const auto it = classes_.find(name);
    if (it == classes_.end() || it->second.schema != schema) return nullptr;
    return &it->second.create;
}

CArchive::CArchive() : loading_(false) {}

// The registry is held by pointer and not owned, so it must outlive the object reads. With a null
// registry plain values still load, but creating an object throws.
CArchive::CArchive(std::vector<uint8_t> bytes, const ClassRegistry* registry)
    : loading_(true), bytes_(std::move(bytes)), registry_(registry) {}

void CArchive::Need(std::size_t n) const {
    if (!loading_) throw ArchiveError("archive is not loading");
    // Comparing with the bytes left, rather than adding n to pos_, cannot overflow for a huge n,
    // since pos_ never passes the end.
    if (n > bytes_.size() - pos_) throw ArchiveError("unexpected end of archive");
}

void CArchive::WriteBytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
}
void CArchive::WriteU8(uint8_t v) { bytes_.push_back(v); }
void CArchive::WriteU16(uint16_t v) {
    WriteU8(static_cast<uint8_t>(v & 0xFF));
    WriteU8(static_cast<uint8_t>(v >> 8));
}
void CArchive::WriteU32(uint32_t v) {
    WriteU16(static_cast<uint16_t>(v & 0xFFFF));
    WriteU16(static_cast<uint16_t>(v >> 16));
}
// The bit pattern is copied unchanged, so the value comes back exactly.
void CArchive::WriteF32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    WriteU32(u);
}
void CArchive::WriteF64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    // The low half goes first, which makes the eight bytes little-endian as a whole.
    WriteU32(static_cast<uint32_t>(u));
    WriteU32(static_cast<uint32_t>(u >> 32));
}

void CArchive::WriteString(const std::string& s) {
    const std::size_t n = s.size();
    // Lengths take one, three or seven bytes: 254 is FE, 255 is FF FF 00, and 65534 is FF FF FF FE
    // FF 00 00. 65534 already needs the long form because ReadString takes FFFE after FF as the
    // mark of a UTF-16 string.
    if (n < 255) {
        WriteU8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteU8(0xFF);
        WriteU16(static_cast<uint16_t>(n));
    } else {
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        WriteU32(static_cast<uint32_t>(n));
    }
    WriteBytes(s.data(), n);
}

void CArchive::WriteCount(uint32_t n) {
    // 65534 takes two bytes; 65535 is the escape value itself and so takes six.
    if (n < 0xFFFF) {
        WriteU16(static_cast<uint16_t>(n));
    } else {
        WriteU16(0xFFFF);
        WriteU32(n);
    }
}

void CArchive::WriteLogFont(const LogFont& f) {
    WriteI32(f.lfHeight);
    WriteI32(f.lfWidth);
    WriteI32(f.lfEscapement);
    WriteI32(f.lfOrientation);
    WriteI32(f.lfWeight);
    WriteU8(f.lfItalic);
    WriteU8(f.lfUnderline);
    WriteU8(f.lfStrikeOut);
    WriteU8(f.lfCharSet);
    WriteU8(f.lfOutPrecision);
    WriteU8(f.lfClipPrecision);
    WriteU8(f.lfQuality);
    WriteU8(f.lfPitchAndFamily);
    // strnlen stops at the field's end, so a face name that fills it without a terminator is not
    // read past.
    WriteString(std::string(f.lfFaceName, ::strnlen(f.lfFaceName, sizeof f.lfFaceName)));
}

uint8_t CArchive::ReadU8() {
    Need(1);
    return bytes_[pos_++];
}
uint16_t CArchive::ReadU16() {
    Need(2);
    const uint16_t v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}
uint32_t CArchive::ReadU32() {
    Need(4);
    const uint32_t v = static_cast<uint32_t>(bytes_[pos_]) | (static_cast<uint32_t>(bytes_[pos_ + 1]) << 8) |
                       (static_cast<uint32_t>(bytes_[pos_ + 2]) << 16) | (static_cast<uint32_t>(bytes_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
}
float CArchive::ReadF32() {
    const uint32_t u = ReadU32();
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}
double CArchive::ReadF64() {
    // Two separate statements fix the order of the reads; inside one expression the halves could
    // be read in either order.
    const uint64_t lo = ReadU32();
    const uint64_t hi = ReadU32();
    const uint64_t u = lo | (hi << 32);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}
void CArchive::ReadBytes(void* data, std::size_t n) {
    Need(n);
    std::memcpy(data, bytes_.data() + pos_, n);
    pos_ += n;
}

std::string CArchive::ReadString(std::size_t maxLength) {
    uint32_t n = ReadU8();
    bool wide = false;
    if (n == 0xFF) {
        n = ReadU16();
        if (n == 0xFFFE) {
            // A UTF-16 string: its length prefix follows.
            wide = true;
            n = ReadU8();
            if (n == 0xFF) {
                n = ReadU16();
                if (n == 0xFFFF) n = ReadU32();
            }
        } else if (n == 0xFFFF) {
            n = ReadU32();
        }
    }
    // Checked before anything is allocated, so a damaged length cannot ask for a huge string. For
    // a UTF-16 string n counts 16-bit units, not bytes.
    if (n > maxLength) throw ArchiveError("string longer than its field");
    std::string s;
    if (wide) {
        Need(static_cast<std::size_t>(n) * 2);
        s.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint16_t c = ReadU16();
            // Units below 0x100 keep their value as a single byte and the others become '?', so
            // the result has one char per unit.
            s.push_back(c < 0x100 ? static_cast<char>(c) : '?');
        }
    } else {
        Need(n);
        s.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
        pos_ += n;
    }
    return s;
}

uint32_t CArchive::ReadCount(uint32_t maxCount) {
    uint32_t n = ReadU16();
    if (n == 0xFFFF) n = ReadU32();
    if (n > maxCount) throw ArchiveError("count out of range");
    return n;
}

LogFont CArchive::ReadLogFont() {
    LogFont f;
    f.lfHeight = ReadI32();
    f.lfWidth = ReadI32();
    f.lfEscapement = ReadI32();
    f.lfOrientation = ReadI32();
    f.lfWeight = ReadI32();
    f.lfItalic = ReadU8();
    f.lfUnderline = ReadU8();
    f.lfStrikeOut = ReadU8();
    f.lfCharSet = ReadU8();
    f.lfOutPrecision = ReadU8();
    f.lfClipPrecision = ReadU8();
    f.lfQuality = ReadU8();
    f.lfPitchAndFamily = ReadU8();
    // One less than the field, which leaves room for the terminator written below.
    const std::string face = ReadString(sizeof f.lfFaceName - 1);
    std::memcpy(f.lfFaceName, face.data(), face.size());
    f.lfFaceName[face.size()] = '\0';
    return f;
}

void CArchive::WriteObject(const CSerializable* obj) {
    if (loading_) throw ArchiveError("archive is not storing");
    if (!obj) {
        WriteU16(kNullTag);
        return;
    }
    // Identity is the address, so objects must stay alive until storing is finished; a new object
    // at a freed address would be written as a reference to the old one.
    if (const auto it = storedObjects_.find(obj); it != storedObjects_.end()) {
        if (it->second < kBigObjectTag) {
            WriteU16(static_cast<uint16_t>(it->second));
        } else {
            WriteU16(kBigObjectTag);
            WriteU32(it->second);
        }
        return;
    }
    const std::string name = obj->ClassName();
    if (const auto it = storedClasses_.find(name); it != storedClasses_.end()) {
        // Index 0x7FFF has to take the long form: combined with kClassTag it would read as 0xFFFF,
        // the new class tag.
        if (it->second < kBigObjectTag) {
            WriteU16(static_cast<uint16_t>(kClassTag | it->second));
        } else {
            WriteU16(kBigObjectTag);
            WriteU32(kBigClassTag | it->second);
        }
    } else {
        WriteU16(kNewClassTag);
        WriteU16(obj->Schema());
        // ReadObject accepts names of 1 to 64 bytes, so a class name must keep to that to be
        // loadable.
        WriteU16(static_cast<uint16_t>(name.size()));
        WriteBytes(name.data(), name.size());
        // The class takes its number before its object does. Two objects of one new class give
        // class 1, object 2, then tag 0x8001 and object 3 if the first stores no objects of its
        // own.
        storedClasses_[name] = nextIndex_++;
    }
    // Numbered before Serialize runs, so an object that reaches itself again through its members
    // writes a reference instead of recursing forever.
    storedObjects_[obj] = nextIndex_++;
    // Serialize is not const in the framework's design; storing does not change the object.
    const_cast<CSerializable*>(obj)->Serialize(*this);
}

CSerializable* CArchive::ReadObject(bool allowBackReference) {
    const uint16_t tag = ReadU16();
    uint32_t objTag;
    if (tag == kBigObjectTag) {
        objTag = ReadU32();
    } else {
        // Moves the class bit to the top of 32 bits, so short and long tags are tested alike:
        // 0x8003 becomes 0x80000003 and 0x0005 stays 5.
        objTag = (static_cast<uint32_t>(tag & kClassTag) << 16) | (tag & ~kClassTag & 0xFFFF);
    }

    std::string className;
    uint16_t schema = 0;
    if (tag == kNewClassTag) {
        schema = ReadU16();
        const uint16_t len = ReadU16();
        if (len == 0 || len > 64) throw ArchiveError("bad class name");
        Need(len);
        className.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), len);
        pos_ += len;
        if (!registry_ || !registry_->Find(className, schema)) throw ArchiveError("unknown class " + className);
        if (nextIndex_ > kMaxIndex) throw ArchiveError("too many objects");
        // Each entry added here or below matches one number given out while storing, which keeps
        // index i at element i - 1.
        loaded_.push_back(LoadedEntry{true, className, schema, nullptr});
        ++nextIndex_;
    } else if (!(objTag & kBigClassTag)) {
        if (objTag == 0) return nullptr;
        // Refuses an index that is past the end, belongs to a class, or names an object whose load
        // failed.
        if (objTag > loaded_.size() || loaded_[objTag - 1].isClass || !loaded_[objTag - 1].object) {
            throw ArchiveError("bad object reference");
        }
        if (!allowBackReference) throw ArchiveError("object stored twice");
        return loaded_[objTag - 1].object;
    } else {
        const uint32_t index = objTag & ~kBigClassTag;
        if (index == 0 || index > loaded_.size() || !loaded_[index - 1].isClass) throw ArchiveError("bad class reference");
        className = loaded_[index - 1].className;
        schema = loaded_[index - 1].schema;
    }

    const ClassRegistry::Factory* create = registry_ ? registry_->Find(className, schema) : nullptr;
    if (!create) throw ArchiveError("unknown class " + className);
    std::unique_ptr<CSerializable> obj((*create)());
    if (!obj) throw ArchiveError("cannot create " + className);
    if (nextIndex_ > kMaxIndex) throw ArchiveError("too many objects");
    // Entered before its record is read, as in WriteObject, so nested objects get the numbers they
    // were stored with. A back reference from inside the record can therefore return this object
    // while it is only partly loaded.
    loaded_.push_back(LoadedEntry{false, std::string(), 0, obj.get()});
    // Kept as an index because nested reads may grow loaded_ and move its elements.
    const std::size_t mine = loaded_.size() - 1;
    ++nextIndex_;
    try {
        obj->Serialize(*this);
    } catch (...) {
        loaded_[mine].object = nullptr;  // deleted with obj on the way out
        throw;
    }
    return obj.release();
}

}  // namespace platform
