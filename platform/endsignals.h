// Ending the program cleanly when the system asks it to (logout, `kill`, Ctrl+C in a terminal).
#pragma once

#include <functional>

namespace platform {

// From now on SIGTERM and SIGINT run `end` on the event loop of the calling (user-interface)
// thread instead of killing the process where it stands; a second signal while the first is
// being handled ends the process at once. Call once, after the application object exists.
// False when the signals cannot be taken over (they then keep their default).
bool EndOnSignals(std::function<void()> end);

}  // namespace platform
