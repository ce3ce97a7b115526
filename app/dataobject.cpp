/*
 * Serves a block of bytes to a host through reference-counted objects made by one factory.
 * RegisterDataObjectFactory puts that factory under both class ids, CreateInstance makes and
 * counts the objects, and GetData hands out copies of the global record. Each object's last
 * Release calls back into the factory, which lowers the shared count. When objects and locks are
 * both at zero and the user did not start the program, the close callback runs.
 * RevokeDataObjectFactory undoes the registration and can be called when nothing is registered.
 */
#include "app/dataobject.h"

#include <cstring>

#include "app/tarlonapp.h"
#include "platform/classfactory.h"

std::uint8_t DataObjectRecord[kDataObjectRecordSize] = {};
std::int32_t g_nServerObjects = 0;
int g_nServerLocks = 0;
CDataObjectClassFactory* g_pDataObjectFactory = nullptr;

namespace {
// A cookie of 0 means that class id is not registered.
std::uint32_t g_dwFactoryCookie1 = 0;
std::uint32_t g_dwFactoryCookie2 = 0;

// The one format the object speaks: text, its content, in a memory block.
bool FormatAccepted(const FormatEtc& f) {
    // Aspect and media are tested as bits, so a request offering several media, such as 1 | 4 = 5,
    // passes as long as the memory block is among them.
    return f.format == 1 && (f.aspect & DVASPECT_CONTENT) != 0 && (f.media & TYMED_HGLOBAL) != 0;
}
}  // namespace

// Writes the low byte first whatever the machine's own order: 1 at offset 2876 is stored as 01 00
// 00 00. 2876 is also the last offset that fits, as 2876 + 4 = 2880; a larger one such as 2877 is
// ignored.
void SetDataObjectRecordField(std::size_t offset, std::int32_t value) {
    if (offset + 4 > kDataObjectRecordSize) return;
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) DataObjectRecord[offset + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// ---------------------------------------------------------------------------------------------

HRESULT DataAdviseHolder::Advise(std::uint32_t sink, std::uint32_t& connection) {
    connection = next_++;
    // Connection numbers start at 1 and skip 0 when the counter wraps, so 0 is never given out.
    if (next_ == 0) next_ = 1;
    sinks_[connection] = sink;
    return S_OK;
}

HRESULT DataAdviseHolder::Unadvise(std::uint32_t connection) {
    // The connection the host names must be one it was given.
    return sinks_.erase(connection) == 1 ? S_OK : static_cast<HRESULT>(0x80040003u);  // OLE_E_NOCONNECTION
}

// ---------------------------------------------------------------------------------------------

CDataObject::CDataObject(std::function<void()> onRelease) : onRelease_(std::move(onRelease)) {}

HRESULT CDataObject::QueryInterface(const std::string& iid, CDataObject** out) {
    if (out == nullptr) return E_NOINTERFACE;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDataObject) return E_NOINTERFACE;
    *out = this;
    // The reference belongs to the caller, who owes a Release. A new object starts at 0, so this
    // is what gives it its first.
    AddRef();
    return S_OK;
}

std::uint32_t CDataObject::AddRef() { return static_cast<std::uint32_t>(++refs_); }

std::uint32_t CDataObject::Release() {
    const std::int32_t left = --refs_;
    if (left > 0) return static_cast<std::uint32_t>(left);
    // The callback runs only here, on the last release; deleting the object directly skips it.
    if (onRelease_) onRelease_();
    delete this;
    return 0;
}

HRESULT CDataObject::GetData(const FormatEtc& format, StgMedium& medium) {
    if (!FormatAccepted(format)) return DV_E_FORMATETC;
    GlobalBlock block;
    try {
        // A fresh copy for each call: later changes to the record do not reach a block already
        // handed out. It is built before the medium is touched, so a failed allocation leaves the
        // medium as it was.
        block = std::make_shared<std::vector<std::uint8_t>>(DataObjectRecord, DataObjectRecord + kDataObjectRecordSize);
    } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
    }
    medium.media = TYMED_HGLOBAL;
    medium.block = std::move(block);
    return S_OK;
}

HRESULT CDataObject::SetData(const FormatEtc& format, StgMedium& medium, bool release) {
    if (!FormatAccepted(format)) return DV_E_FORMATETC;
    if (!medium.block) return STG_E_MEDIUMFULL;
    // Accepted, and nothing of it stays in the program.
    if (release) medium = StgMedium{};
    return S_OK;
}

HRESULT CDataObject::DAdvise(const FormatEtc&, std::uint32_t, std::uint32_t sink, std::uint32_t& connection) {
    try {
        adviseHolder_ = std::make_unique<DataAdviseHolder>();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return adviseHolder_->Advise(sink, connection);
}

HRESULT CDataObject::DUnadvise(std::uint32_t connection) {
    // Without any earlier DAdvise there is no holder to ask, and the answer is E_FAIL rather than
    // the unknown-connection code.
    if (!adviseHolder_) return E_FAIL;
    return adviseHolder_->Unadvise(connection);
}

// ---------------------------------------------------------------------------------------------

CDataObjectClassFactory::CDataObjectClassFactory(std::function<void()> closeMainWindow)
    : closeMainWindow_(std::move(closeMainWindow)) {}

HRESULT CDataObjectClassFactory::QueryInterface(const std::string& iid, CDataObjectClassFactory** out) {
    if (out == nullptr) return E_NOINTERFACE;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
}

std::uint32_t CDataObjectClassFactory::AddRef() { return static_cast<std::uint32_t>(++refs_); }

std::uint32_t CDataObjectClassFactory::Release() {
    const std::int32_t left = --refs_;
    if (left > 0) return static_cast<std::uint32_t>(left);
    delete this;
    return 0;
}

HRESULT CDataObjectClassFactory::CreateInstance(bool outer, const std::string& iid, CDataObject** out) {
    if (out == nullptr) return E_NOINTERFACE;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // The host makes one object: a peer that makes them without end gets no more memory, and the
    // count stays far from any limit of its type.
    if (g_nServerObjects >= kMaxServerObjects) return E_OUTOFMEMORY;
    CDataObject* object = nullptr;
    try {
        object = new CDataObject([this] { ReleaseServerObject(); });
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Not counted yet, so a plain delete is enough here.
    if (!object->Init()) {
        delete object;
        return E_OUTOFMEMORY;
    }
    ++g_nServerObjects;
    const HRESULT hr = object->QueryInterface(iid, out);
    if (hr != S_OK) {
        // QueryInterface added no reference and delete runs no callback, so the count raised above
        // is taken back by hand.
        ReleaseServerObject();
        delete object;
    }
    return hr;
}

bool CDataObjectClassFactory::NothingLeft() const {
    return g_nServerObjects == 0 && g_nServerLocks == 0 && TarlonApp().m_bUserStarted == 0;
}

HRESULT CDataObjectClassFactory::LockServer(bool lock) {
    if (lock) {
        ++g_nServerLocks;
    } else {
        --g_nServerLocks;
        // With one object and one lock, releasing the object closes nothing because the lock
        // remains; this unlock then does.
        if (NothingLeft() && closeMainWindow_) closeMainWindow_();
    }
    return S_OK;
}

void CDataObjectClassFactory::ReleaseServerObject() {
    --g_nServerObjects;
    if (NothingLeft() && closeMainWindow_) closeMainWindow_();
}

// ---------------------------------------------------------------------------------------------

bool RegisterDataObjectFactory(std::function<void()> closeMainWindow) {
    g_pDataObjectFactory = new CDataObjectClassFactory(std::move(closeMainWindow));
    g_pDataObjectFactory->AddRef();  // the program's reference
    // The registry hands out the factory itself; the program's reference keeps it alive.
    const platform::ClassFactory factory = [] {
        // A shared_ptr with an empty owner: it carries the pointer but never deletes it, so the
        // factory's lifetime rests on its own reference count.
        return std::shared_ptr<void>(std::shared_ptr<void>(), static_cast<void*>(g_pDataObjectFactory));
    };
    g_dwFactoryCookie1 = platform::RegisterClassObject(kDataObjectClassId1, factory);
    if (g_dwFactoryCookie1 != 0) g_dwFactoryCookie2 = platform::RegisterClassObject(kDataObjectClassId2, factory);
    // Both class ids or neither: one failure withdraws whatever was registered.
    if (g_dwFactoryCookie1 == 0 || g_dwFactoryCookie2 == 0) {
        RevokeDataObjectFactory();
        return false;
    }
    return true;
}

void RevokeDataObjectFactory() {
    // The registrations go first, so the registry no longer offers the factory when the program's
    // reference is dropped.
    if (g_dwFactoryCookie1 != 0) platform::RevokeClassObject(g_dwFactoryCookie1);
    if (g_dwFactoryCookie2 != 0) platform::RevokeClassObject(g_dwFactoryCookie2);
    g_dwFactoryCookie1 = g_dwFactoryCookie2 = 0;
    if (g_pDataObjectFactory) g_pDataObjectFactory->Release();
    g_pDataObjectFactory = nullptr;
}
