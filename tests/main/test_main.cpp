// Common main of every test executable: each test starts from engine globals that are all zero.
#include <gtest/gtest.h>

#include "engine/enginestate.h"

namespace {
class ResetEngineEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetEngineGlobals(); }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetEngineEachTest);
    return RUN_ALL_TESTS();
}
