/*
 * Keeps one process-wide table of factories, keyed by cookie for revoking and searched by class id
 * for lookup.
 */
#include "platform/classfactory.h"

#include <map>

namespace platform {
namespace {

struct Registration {
    std::string classId;
    ClassFactory factory;
};

struct Registry {
    std::map<std::uint32_t, Registration> entries;
    std::uint32_t nextCookie = 1;
};

// Built on first use, so registering from another file's static initializer works too.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

std::uint32_t RegisterClassObject(const std::string& classId, ClassFactory factory) {
    if (classId.empty() || !factory || FindClassObject(classId)) return 0;
    Registry& r = TheRegistry();
    const std::uint32_t cookie = r.nextCookie++;
    // When the counter wraps it skips 0, which stands for failure.
    if (r.nextCookie == 0) r.nextCookie = 1;
    r.entries[cookie] = Registration{classId, std::move(factory)};
    return cookie;
}

bool RevokeClassObject(std::uint32_t cookie) { return TheRegistry().entries.erase(cookie) == 1; }

// Walks the entries, as the map is keyed by cookie. The caller gets a copy, which stays usable
// after the registration is revoked.
ClassFactory FindClassObject(const std::string& classId) {
    for (const auto& [cookie, reg] : TheRegistry().entries) {
        if (reg.classId == classId) return reg.factory;
    }
    return {};
}

// test seam: the number of registered classes, for inspection
std::size_t RegisteredClassObjects() { return TheRegistry().entries.size(); }

}  // namespace platform
