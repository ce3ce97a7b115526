/*
 * Checks how the program's saved blocks and the engine's work blocks are exchanged around engine
 * calls. WorkBlockPairs() gives the address pairs and sizes, and FillPatterns() makes the two
 * sides differ so that a copy becomes visible. The tests then install lambdas in Engine() that
 * stand in for engine routines, call a CTarlonApp method, and look at the saved side for what the
 * lambda wrote to the work side. Blocks and Engine() are global, so they are shared by the tests,
 * while each test gets its own app.
 */
#include "app/workblocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/docaccess.h"
#include "app/enginecalls.h"
#include "app/tarlonapp.h"
#include "engine/blocks.h"

namespace {

// Fills every saved block with its own byte pattern and every work block with another.
std::vector<std::string> FillPatterns() {
    // The fixed seed gives the same bytes on every run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    std::vector<std::string> saved;
    for (const WorkBlockPair& p : WorkBlockPairs()) {
        std::string bytes(p.size, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        std::memcpy(p.saved, bytes.data(), p.size);
        std::memset(p.work, 0x5A, p.size);
        // The copies follow the order of WorkBlockPairs(), so before[i] belongs to pairs[i] in the
        // tests.
        saved.push_back(bytes);
    }
    return saved;
}

class Bracket : public ::testing::Test {
protected:
    // The lambdas capture locals of the test by reference, so they must not stay installed once
    // its body has returned.
    void TearDown() override { Engine() = EngineCalls{}; }
    CTarlonApp app;
};

}  // namespace

TEST(WorkBlockTable, PairsInExchangeOrderWithoutOverlap) {
    const auto pairs = WorkBlockPairs();
    ASSERT_EQ(pairs.size(), 42u);
    EXPECT_STREQ(pairs.front().name, "cConfidenceLogic");
    EXPECT_STREQ(pairs[1].name, "cModelSelect");
    EXPECT_STREQ(pairs[26].name, "cGateCounters");
    EXPECT_STREQ(pairs[27].name, "DataFileNameRec");
    EXPECT_STREQ(pairs[28].name, "cInputFlags");
    EXPECT_STREQ(pairs[30].name, "cStateWord");
    EXPECT_STREQ(pairs[37].name, "cInputDescriptor");
    EXPECT_STREQ(pairs[40].name, "cGateWindowFlag");
    EXPECT_STREQ(pairs.back().name, "RegionMask2D");
    // One set takes the addresses of both sides, so a block listed twice fails even if it is saved
    // in one pair and work in another. Only start addresses are compared, not ranges.
    std::set<const void*> seen;
    for (const WorkBlockPair& p : pairs) {
        EXPECT_NE(p.saved, p.work) << p.name;
        EXPECT_TRUE(seen.insert(p.saved).second) << p.name;
        EXPECT_TRUE(seen.insert(p.work).second) << p.name;
    }
    EXPECT_EQ(pairs[32].size, sizeof(ResultBlock));  // cResultBlock, 33rd of the 42
    EXPECT_EQ(pairs[32].work, static_cast<void*>(&cResultBlock));
}

TEST_F(Bracket, LoadThenStoreLeavesEverySavedBlockUnchanged) {
    const auto before = FillPatterns();
    CTarlonApp::LoadWorkBlocks();
    CTarlonApp::StoreWorkBlocks();
    const auto pairs = WorkBlockPairs();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(std::memcmp(pairs[i].saved, before[i].data(), pairs[i].size), 0) << pairs[i].name;
        // The work side started as 0x5A bytes, so a match here shows that the load copied the
        // block. Had the load skipped it, the store would have carried 0x5A into the saved side.
        EXPECT_EQ(std::memcmp(pairs[i].work, before[i].data(), pairs[i].size), 0) << pairs[i].name;
    }
}

TEST_F(Bracket, EngineCallsSeeTheSavedValuesAndTheirResultsComeBack) {
    const auto before = FillPatterns();
    int calls = 0;
    Engine().CFILL_DDEDATA = [&] {
        ++calls;
        const auto pairs = WorkBlockPairs();
        for (std::size_t i = 0; i < pairs.size(); ++i)
            EXPECT_EQ(std::memcmp(pairs[i].work, before[i].data(), pairs[i].size), 0)
                << pairs[i].name;
        // Written to the work side only, so the value can reach cResultBlock_Saved only by the
        // store after the routine returns.
        cResultBlock.cDdeData[0] = 123.5f;
    };
    app.FillDdeData();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cResultBlock_Saved.cDdeData[0], 123.5f);

    // seenDone starts at -1 so that the 0 expected below must have come from the call.
    int16_t seenMenu = 0, seenChoice = 0, seenDone = -1;
    Engine().cInputDriver = [&](int16_t* menu, int16_t* choice, int16_t* done) {
        seenMenu = *menu;
        seenChoice = *choice;
        seenDone = *done;
        states = 8001;
        TextCopy(cDataFileInfo.ReadStatus, "NoError");
    };
    app.RunInputCore(7, 10);
    EXPECT_EQ(seenMenu, 7);
    EXPECT_EQ(seenChoice, 10);
    EXPECT_EQ(seenDone, 0);
    EXPECT_EQ(states_Saved, 8001);
    EXPECT_STREQ(cDataFileInfo_Saved.ReadStatus, "NoError");
}

TEST_F(Bracket, StatisticsWritersGetTheirArgumentsInsideTheBracket) {
    int cycleFlag = 0;
    const void* regionArg = nullptr;
    const void* region2PArg = nullptr;
    Engine().CSTORE_CYCLE_STATS = [&](int flag) {
        cycleFlag = flag;
        // Only the saved name is set, to "cycle.xls", so finding 'c' here means the load ran
        // before the routine.
        EXPECT_EQ(cStatFileNames.CycleStatFile[0], 'c');
    };
    Engine().CSTORE_REGION_STATS = [&](const void* a) { regionArg = a; };
    Engine().CSTORE_REGION2P_STATS = [&](const void* a) { region2PArg = a; };
    TextCopy(cStatFileNames_Saved.CycleStatFile, "cycle.xls");
    const char* name = "regions";
    app.StoreCycleStats(5);
    app.StoreRegionStats(name);
    app.StoreRegion2PStats(name);
    EXPECT_EQ(cycleFlag, 5);
    // Both sides are compared as pointers: the argument must arrive as the same address, not as an
    // equal string.
    EXPECT_EQ(regionArg, name);
    EXPECT_EQ(region2PArg, name);
}

TEST_F(Bracket, WithoutEngineRoutinesTheCallsDoNothing) {
    const auto before = FillPatterns();
    app.FillDdeData();
    app.RunInputCore(-1, 1);
    const auto pairs = WorkBlockPairs();
    for (std::size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(std::memcmp(pairs[i].saved, before[i].data(), pairs[i].size), 0) << pairs[i].name;
}

TEST_F(Bracket, SingleBlockCopies) {
    // Different letters for each direction, 'S' for the load and 'W' for the store, keep one copy
    // from passing for the other.
    cResultBlock_Saved.SampleTitle[0] = 'S';
    app.LoadResultBlock();
    EXPECT_EQ(cResultBlock.SampleTitle[0], 'S');
    cResultBlock.SampleTitle[0] = 'W';
    app.StoreResultBlock();
    EXPECT_EQ(cResultBlock_Saved.SampleTitle[0], 'W');

    cExcludeRegions_Saved.ExcludeLow = 12;
    // The copy is expected to take place with a null argument too, here and in the store below.
    app.LoadExcludeRegions(nullptr);
    EXPECT_EQ(cExcludeRegions.ExcludeLow, 12);
    cExcludeRegions.ExcludeHigh = 40;
    app.StoreExcludeRegions(nullptr);
    EXPECT_EQ(cExcludeRegions_Saved.ExcludeHigh, 40);
}

TEST_F(Bracket, CurrentRegionMap) {
    cRegionPolygons_Saved.cVTXSTR.K_Vtxs = 4;
    RegionMask2D_Saved.RegionBit = 2;
    Engine().CFILL_REGION2PMAP = [] {
        EXPECT_EQ(cRegionPolygons.cVTXSTR.K_Vtxs, 4);
        // With RegionBit 2 the bit is 1 << 2 = 4, so an entry that was 0 becomes the 4 expected in
        // the saved mask.
        RegionMask2D.Mask[7] |= int16_t(1 << RegionMask2D.RegionBit);
    };
    app.FillCurrentRegionMap();
    EXPECT_EQ(RegionMask2D_Saved.Mask[7], 4);
}
