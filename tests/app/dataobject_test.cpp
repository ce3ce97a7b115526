// The data object and its class factory: formats, counts, and closing a program the host started.
#include <gtest/gtest.h>

#include <cstring>

#include "app/dataobject.h"
#include "app/tarlonapp.h"

namespace {

// Gives the tests a fresh application object, zeroed server counts and a blank record, since these
// are globals that would otherwise carry over from one test to the next.
class DataObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecreateTarlonApp();
        g_nServerObjects = 0;
        g_nServerLocks = 0;
        std::memset(DataObjectRecord, 0, sizeof DataObjectRecord);
    }

    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // The caller receives the object's single reference and has to release it.
    CDataObject* Create(CDataObjectClassFactory& factory) {
        CDataObject* object = nullptr;
        EXPECT_EQ(factory.CreateInstance(false, IID_IDataObject, &object), S_OK);
        return object;
    }

    // Raised by the callback each test passes to its factory, so it tells how often closing was
    // requested.
    int closes = 0;
};

TEST_F(DataObjectTest, GetDataGivesTheRecordOnlyAsTextContentInMemory) {
    CDataObjectClassFactory factory([this] { ++closes; });
    CDataObject* object = Create(factory);
    ASSERT_NE(object, nullptr);
    SetDataObjectRecordField(kRecordBatchMode, 3);
    SetDataObjectRecordField(kRecordBatchRunning, 1);

    struct Case {
        FormatEtc format;
        HRESULT want;
    };
    // The second case shows that aspect and medium are matched as bits: extra flags do no harm.
    // Each refused case differs from the first in just one field.
    for (const Case& c : {Case{{1, DVASPECT_CONTENT, TYMED_HGLOBAL}, S_OK},
                          Case{{1, DVASPECT_CONTENT | DVASPECT_ICON, TYMED_HGLOBAL | TYMED_ISTREAM}, S_OK},
                          Case{{2, DVASPECT_CONTENT, TYMED_HGLOBAL}, DV_E_FORMATETC},
                          Case{{1, DVASPECT_ICON, TYMED_HGLOBAL}, DV_E_FORMATETC},
                          Case{{1, DVASPECT_CONTENT, TYMED_ISTREAM}, DV_E_FORMATETC}}) {
        StgMedium medium;
        EXPECT_EQ(object->GetData(c.format, medium), c.want) << c.format.format << " " << c.format.aspect;
        if (c.want != S_OK) continue;
        ASSERT_TRUE(medium.block);
        ASSERT_EQ(medium.block->size(), 2880u);
        EXPECT_EQ(medium.media, TYMED_HGLOBAL);
        EXPECT_EQ((*medium.block)[kRecordBatchMode], 3);
        EXPECT_EQ((*medium.block)[kRecordBatchRunning], 1);
        // Neither field set above lies at byte 0, so it still holds the zero from SetUp.
        EXPECT_EQ((*medium.block)[0], 0);
    }

    // Two blocks are the caller's own; what the host sets changes neither.
    StgMedium a, b;
    ASSERT_EQ(object->GetData({1, DVASPECT_CONTENT, TYMED_HGLOBAL}, a), S_OK);
    // Filled with 0xFF so that any byte reaching the record would make block b differ from block
    // a.
    StgMedium set{TYMED_HGLOBAL, std::make_shared<std::vector<std::uint8_t>>(2880, 0xFF)};
    EXPECT_EQ(object->SetData({1, DVASPECT_CONTENT, TYMED_HGLOBAL}, set, true), S_OK);
    // Passing true hands the medium over, so the caller's block pointer is empty afterwards.
    EXPECT_FALSE(set.block);
    StgMedium empty{TYMED_HGLOBAL, nullptr};
    EXPECT_EQ(object->SetData({1, DVASPECT_CONTENT, TYMED_HGLOBAL}, empty, false), STG_E_MEDIUMFULL);
    // The same empty medium now yields the format error, so the format is checked before the
    // block.
    EXPECT_EQ(object->SetData({2, DVASPECT_CONTENT, TYMED_HGLOBAL}, empty, false), DV_E_FORMATETC);
    ASSERT_EQ(object->GetData({1, DVASPECT_CONTENT, TYMED_HGLOBAL}, b), S_OK);
    EXPECT_NE(a.block.get(), b.block.get());
    EXPECT_EQ(*a.block, *b.block);
    (*a.block)[0] = 9;
    EXPECT_EQ((*b.block)[0], 0);

    // Advises.
    EXPECT_EQ(object->DUnadvise(1), E_FAIL);
    std::uint32_t connection = 0;
    EXPECT_EQ(object->DAdvise({1, DVASPECT_CONTENT, TYMED_HGLOBAL}, 0, 5, connection), S_OK);
    EXPECT_EQ(object->DUnadvise(connection), S_OK);
    EXPECT_NE(object->DUnadvise(connection), S_OK);
    EXPECT_EQ(object->Release(), 0u);
}

TEST_F(DataObjectTest, InterfacesAndReferenceCounts) {
    CDataObjectClassFactory factory([this] { ++closes; });
    CDataObject placeholder({});
    // Starts non-null so that the null checks prove the factory clears the output on refusal.
    CDataObject* refused = &placeholder;
    EXPECT_EQ(factory.CreateInstance(true, IID_IDataObject, &refused), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(factory.CreateInstance(false, "IStream", &refused), E_NOINTERFACE);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(g_nServerObjects, 0);

    CDataObject* object = Create(factory);
    EXPECT_EQ(g_nServerObjects, 1);
    CDataObject* same = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, &same), S_OK);
    EXPECT_EQ(same, object);
    EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &same), E_NOINTERFACE);
    EXPECT_EQ(same, nullptr);
    // The successful QueryInterface added a reference and the failed one did not, so two releases
    // are needed.
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(g_nServerObjects, 0);

    auto* heapFactory = new CDataObjectClassFactory({});
    CDataObjectClassFactory* f = nullptr;
    EXPECT_EQ(heapFactory->QueryInterface(IID_IClassFactory, &f), S_OK);
    EXPECT_EQ(heapFactory->QueryInterface(IID_IDataObject, &f), E_NOINTERFACE);
    // Here one Release after one successful QueryInterface already returns 0; f must not be used
    // afterwards.
    EXPECT_EQ(heapFactory->Release(), 0u);
}

TEST_F(DataObjectTest, ProgramStartedForTheHostClosesWhenNothingIsLeft) {
    // SetUp does not run between the two passes, so closes is reset by hand and every object and
    // lock is paired with its release.
    for (int userStarted : {0, 1}) {
        TarlonApp().m_bUserStarted = userStarted;
        closes = 0;
        CDataObjectClassFactory factory([this] { ++closes; });
        Create(factory)->Release();
        EXPECT_EQ(closes, userStarted ? 0 : 1);

        closes = 0;
        CDataObject* object = Create(factory);
        factory.LockServer(true);
        object->Release();
        // The lock outlives the last object and holds the closing back; dropping it then triggers
        // the request, unless the user started the program.
        EXPECT_EQ(closes, 0);
        factory.LockServer(false);
        EXPECT_EQ(closes, userStarted ? 0 : 1);
    }
}

}  // namespace
