#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/tarlonapp.h"
#include "document/fitrecord.h"
#include "document/tarlondoc.h"

namespace {

constexpr float Y = 89.0f;
constexpr float N = 78.0f;

std::vector<float> Slots(const ResultBlock& block, std::size_t n) {
    return std::vector<float>(block.FitRecord[0], block.FitRecord[0] + n);
}

}  // namespace

// The record of every model kind, slot by slot: template id, CVs, the CV tie of the model, the
// means, the G2/G1 ratio, the added or S-phase peak, background and order of S; the rest is 0.
TEST(FitRecord, EveryModelKindWritesItsSlotsInOrder) {
    struct Case {
        const char* kind;
        ModelFitValues values;
        std::vector<float> expected;
    };
    auto base = [](float id, std::vector<float> means) {
        ModelFitValues v;
        v.templateId = id;
        v.cv = 4.5f;
        v.cvTie = 'Y';
        v.means = std::move(means);
        v.g2g1Fixed = 'N';
        v.g2g1Ratio = 1.95f;
        v.backgroundFit = 'Y';
        v.orderOfS = 1.0f;
        return v;
    };
    Case cases[] = {
        {"one cycle", base(21000, {60, 120}), {21000, 4.5f, Y, 60, 120, N, 1.95f, Y, 1}},
        {"two cycles", base(22000, {60, 90, 120, 180}), {22000, 4.5f, 6, Y, 60, 90, 120, 180, N, 1.95f, Y, 1}},
        {"three cycles", base(23000, {60, 90, 100, 120, 180, 200}),
         {23000, 4.5f, 6, Y, 60, 90, 100, 120, 180, 200, N, 1.95f, Y, 1}},
        {"added peak", base(24000, {60, 120}), {24000, 4.5f, Y, 60, 120, N, 1.95f, 30, Y, Y, 1}},
        {"synchronous S", base(28000, {60, 120}), {28000, 4.5f, Y, 60, 120, N, 1.95f, 85, Y, 1}},
    };
    cases[1].values.aneuploidCV = 6.0f;
    cases[2].values.aneuploidCV = 6.0f;
    cases[3].values.addedPeakMean = 30.0f;
    cases[3].values.addedPeakCvTie = 'Y';
    cases[4].values.addedPeakMean = 85.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto block = std::make_unique<ResultBlock>();
        std::memset(block->FitRecord, 0x7f, sizeof block->FitRecord);  // old contents are cleared
        WriteModelFitRecord(*block, c.values);
        EXPECT_EQ(Slots(*block, c.expected.size()), c.expected);
        for (std::size_t s = c.expected.size(); s < 32; ++s) EXPECT_EQ(block->FitRecord[0][s], 0.0f) << s;
    }
}

// The document's record of a two-cycle fit carries the model's own tie, "G CV = A CV", in slot
// 3 (as the two-cycle dialog writes it), not the one-cycle "G2 CV = G1 CV" option.
TEST(FitRecord, TwoCycleRecordOfTheDocumentCarriesTheAneuploidCvTie) {
    auto doc = std::make_unique<CTarlonDoc>();
    doc->m_bAutoDelete = false;
    doc->m_bFitAllConfidenceModels = 1;
    std::memcpy(doc->m_pPeakParams->PeakMode, "Two", 3);
    doc->m_pFitOptions->OptG2CV = 'N';
    doc->m_pFitOptions->OptAnCV = 'Y';
    doc->m_pFitOptions->OptG2G1 = 'N';
    doc->m_pFitOptions->OptDebris = 'N';
    doc->StoreFitRecord();
    EXPECT_EQ(doc->m_pResultBlock->FitRecord[0][0], 22000.0f);
    EXPECT_EQ(doc->m_pResultBlock->FitRecord[0][3], Y);
    EXPECT_EQ(doc->m_pResultBlock->FitRecord[1][0], 29000.0f);
    doc->m_bFitAllConfidenceModels = 0;
}
