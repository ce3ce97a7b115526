// The one QApplication of a test program that shows widgets (offscreen), made on first use.
#pragma once

#include <QApplication>

namespace testsupport {

inline void EnsureQApplication() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "tarlon_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}  // namespace testsupport
