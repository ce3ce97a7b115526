/*
 * Keeps one process-wide hook, which SetTerminateHook swaps and TerminateProgram calls before
 * falling back to a normal exit.
 */
#include "platform/terminate.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {
namespace {
TerminateHook& Hook() {
    static TerminateHook hook;
    return hook;
}
}  // namespace

TerminateHook SetTerminateHook(TerminateHook hook) {
    TerminateHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

void TerminateProgram(int exitCode) {
    if (Hook()) Hook()(exitCode);
    std::fflush(nullptr);
    std::exit(exitCode);
}

TerminateInterceptor::TerminateInterceptor()
    : previous_(SetTerminateHook([](int code) { throw TerminateRequest(code); })) {}

// Nested interceptors must end in reverse order, since each puts back the hook it found.
TerminateInterceptor::~TerminateInterceptor() { SetTerminateHook(std::move(previous_)); }

}  // namespace platform
