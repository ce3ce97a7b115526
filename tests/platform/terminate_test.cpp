/*
 * Checks that a request to end the program goes to the hook installed last, which may throw
 * instead of ending the process. The interceptor is such a hook for the length of its scope.
 */
#include "platform/terminate.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Terminate, InterceptorTurnsTheRequestIntoAnException) {
    TerminateInterceptor intercept;
    try {
        TerminateProgram(3);
        FAIL() << "TerminateProgram returned";
    } catch (const TerminateRequest& r) {
        EXPECT_EQ(r.exitCode, 3);
    }
}

TEST(Terminate, InterceptorsNestAndRestore) {
    int seen = -1;
    auto previous = SetTerminateHook([&](int code) {
        seen = code;
        // The added 100 marks this hook's exception: code 2 arrives as 102, whereas the
        // interceptor passes the code unchanged.
        throw TerminateRequest(100 + code);
    });
    {
        TerminateInterceptor inner;
        EXPECT_THROW(TerminateProgram(1), TerminateRequest);
        EXPECT_EQ(seen, -1);
    }
    try {
        TerminateProgram(2);
    } catch (const TerminateRequest& r) {
        EXPECT_EQ(r.exitCode, 102);
    }
    EXPECT_EQ(seen, 2);
    SetTerminateHook(previous);
}

TEST(TerminateDeathTest, DefaultHookEndsTheProcessWithTheCode) {
    // The death test runs the statement in a child process, so the real exit does not end the test
    // run.
    EXPECT_EXIT(TerminateProgram(7), ::testing::ExitedWithCode(7), "");
}
