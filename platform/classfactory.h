// The registry of class factories: objects other programs obtain from this one by class id.
//
// A factory is registered under a class id text and gets a cookie; revoking the cookie takes it
// out again. The local link to the host looks factories up by the id the host asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Makes one object; null when it cannot.
using ClassFactory = std::function<std::shared_ptr<void>()>;

// Registers a factory under a class id; returns its cookie (never 0), or 0 when the id is empty,
// the factory is empty or the id is already registered.
std::uint32_t RegisterClassObject(const std::string& classId, ClassFactory factory);

// Takes a registration out; false for an unknown cookie.
bool RevokeClassObject(std::uint32_t cookie);

// The factory registered under an id, or an empty one.
ClassFactory FindClassObject(const std::string& classId);

// Number of live registrations.
std::size_t RegisteredClassObjects();

}  // namespace platform
