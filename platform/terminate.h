// Ending the process from deep code (a missing or empty settings file, an unreadable font text).
//
// Such code calls TerminateProgram; the program's hook ends the process with the code. Tests
// install an interceptor whose hook throws TerminateRequest instead, so that the test sees the
// request and the code that asked for it is unwound (it must hold its resources in RAII).
#pragma once

#include <functional>
#include <stdexcept>

namespace platform {

// The hook must not return: it ends the process or throws.
using TerminateHook = std::function<void(int exitCode)>;

// Installs a hook and returns the previous one; an empty hook restores the default (exit).
TerminateHook SetTerminateHook(TerminateHook hook);

// Ends the program with the exit code through the hook. Should the hook return, the process ends
// here all the same.
[[noreturn]] void TerminateProgram(int exitCode);

// What the interceptor's hook throws.
struct TerminateRequest : std::runtime_error {
    explicit TerminateRequest(int code)
        : std::runtime_error("program termination requested"), exitCode(code) {}
    int exitCode;
};

// For tests: while it lives, TerminateProgram throws TerminateRequest; the previous hook comes
// back when it goes.
class TerminateInterceptor {
public:
    TerminateInterceptor();
    ~TerminateInterceptor();
    TerminateInterceptor(const TerminateInterceptor&) = delete;
    TerminateInterceptor& operator=(const TerminateInterceptor&) = delete;

private:
    TerminateHook previous_;
};

}  // namespace platform
