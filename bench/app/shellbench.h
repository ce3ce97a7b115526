// The main of a window-shell benchmark program: a QApplication (offscreen unless a platform is
// named), the message boxes scripted (an unattended run says nothing; nothing waits for a click),
// the benchmark's own preparation, the program started, the benchmarks run, the program ended.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/messagebox.h"

inline int RunShellBenchmarks(int argc, char** argv, bool (*prepare)()) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    platform::ScriptedMessageBoxes boxes;
    if (!prepare()) return 1;
    InstallModelDialogs();
    if (!TarlonApp().InitInstance("")) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bSuppressSavePrompt = 1;
    const int rc = TarlonApp().ExitInstance(0);
    if (boxes.count() > 0) std::fprintf(stderr, "said: %s\n", boxes.last().c_str());
    return rc;
}
