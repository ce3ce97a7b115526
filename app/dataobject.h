// The data object the host obtains from this program, and its class factory.
//
// The host creates the object by one of two class ids and reads one fixed 2880-byte text block
// from it; what the host sets is accepted and kept nowhere. The factory counts live objects and
// server locks: a program started for the host ("-Embedding") closes its main window when the
// last object and the last lock are gone. The host reaches all of this over the local link.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Status codes of the object's operations, as the host knows them.
using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);

// Aspects and media, as flags.
constexpr std::uint32_t DVASPECT_CONTENT = 1;
constexpr std::uint32_t DVASPECT_ICON = 4;
constexpr std::uint32_t TYMED_HGLOBAL = 1;
constexpr std::uint32_t TYMED_ISTREAM = 4;

// The interfaces the objects answer to.
constexpr const char* IID_IUnknown = "IUnknown";
constexpr const char* IID_IDataObject = "IDataObject";
constexpr const char* IID_IClassFactory = "IClassFactory";

// The two class ids the host creates the data object by.
constexpr const char* kDataObjectClassId1 = "{6A0E2F31-7C4B-4D1E-9B52-3F1C8D2A7E10}";
constexpr const char* kDataObjectClassId2 = "{6A0E2F31-7C4B-4D1E-9B52-3F1C8D2A7E11}";

struct FormatEtc {
    std::uint32_t format = 0;  // clipboard format
    std::uint32_t aspect = 0;  // DVASPECT_* flags
    std::uint32_t media = 0;   // TYMED_* flags
};

// A block of memory handed over; the receiver owns it.
using GlobalBlock = std::shared_ptr<std::vector<std::uint8_t>>;

struct StgMedium {
    std::uint32_t media = 0;
    GlobalBlock block;
};

// The block the data object hands out: 2880 bytes, little-endian, zero except three fields the
// batch sets.
constexpr std::size_t kDataObjectRecordSize = 2880;
constexpr std::size_t kRecordDisplayedModel = 2468;  // int32: displayed model slot when a batch was chosen
constexpr std::size_t kRecordBatchMode = 2472;       // int32: the batch mode when a batch was chosen
constexpr std::size_t kRecordBatchRunning = 2876;    // int32: 1 once a batch run started
extern std::uint8_t DataObjectRecord[kDataObjectRecordSize];
void SetDataObjectRecordField(std::size_t offset, std::int32_t value);

// Live data objects made by the factory, and the server locks.
extern std::int32_t g_nServerObjects;
// The most data objects alive at once, for all peers together.
constexpr std::int32_t kMaxServerObjects = 32;
extern int g_nServerLocks;

// Keeps the sinks the host registers; the program never signals a data change to them.
class DataAdviseHolder {
public:
    HRESULT Advise(std::uint32_t sink, std::uint32_t& connection);
    HRESULT Unadvise(std::uint32_t connection);

private:
    std::map<std::uint32_t, std::uint32_t> sinks_;
    std::uint32_t next_ = 1;
};

class CDataObject {
public:
    explicit CDataObject(std::function<void()> onRelease);
    virtual ~CDataObject() = default;

    bool Init() { return true; }
    HRESULT QueryInterface(const std::string& iid, CDataObject** out);
    std::uint32_t AddRef();
    // Deletes the object at 0 (after the release callback).
    std::uint32_t Release();

    HRESULT GetData(const FormatEtc& format, StgMedium& medium);
    HRESULT SetData(const FormatEtc& format, StgMedium& medium, bool release);
    HRESULT DAdvise(const FormatEtc& format, std::uint32_t flags, std::uint32_t sink, std::uint32_t& connection);
    HRESULT DUnadvise(std::uint32_t connection);

private:
    std::int32_t refs_ = 0;
    std::function<void()> onRelease_;
    std::unique_ptr<DataAdviseHolder> adviseHolder_;
};

class CDataObjectClassFactory {
public:
    // `closeMainWindow` posts the main window's close; the factory calls it when a program
    // that was not started by the user has nothing left to serve.
    explicit CDataObjectClassFactory(std::function<void()> closeMainWindow);

    HRESULT QueryInterface(const std::string& iid, CDataObjectClassFactory** out);
    std::uint32_t AddRef();
    std::uint32_t Release();
    // `outer` stands for an aggregating object: true is refused.
    HRESULT CreateInstance(bool outer, const std::string& iid, CDataObject** out);
    HRESULT LockServer(bool lock);
    // One object fewer; closes the program when nothing is left to serve.
    void ReleaseServerObject();

private:
    bool NothingLeft() const;

    std::int32_t refs_ = 0;
    std::function<void()> closeMainWindow_;
};

// The factory registered at start-up under both class ids, and its registrations' cookies.
extern CDataObjectClassFactory* g_pDataObjectFactory;
bool RegisterDataObjectFactory(std::function<void()> closeMainWindow);
void RevokeDataObjectFactory();
