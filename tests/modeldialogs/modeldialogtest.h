// The fixture the model dialog tests share: a headless application with the model dialogs
// installed and the document access connected, the application's interactive analysis settings
// before each test, and documents holding a generated histogram.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/appglobals.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "modeldialogs/modeldialogs.h"
#include "platform/dialogtable.h"
#include "support/engineroad.h"
#include "support/synthhist.h"

namespace testsupport {

// The number after the '=' of the first panel line at or after line `from` that starts with
// `label`; nothing when no line does.
inline std::optional<double> PanelValue(const CTarlonDoc& doc, const char* label, int from = 1) {
    for (int i = from; i <= 66; ++i) {
        const std::string line(TextView(doc.m_pResultBlock->PanelLines(i)));
        if (line.rfind(label, 0) == 0 && line.find('=') != std::string::npos)
            return std::atof(line.substr(line.find('=') + 1).c_str());
    }
    return std::nullopt;
}

// The panel's lines, for a failure's message.
inline std::string Panel(const CTarlonDoc& doc) {
    std::string all;
    for (int i = 1; i <= 66; ++i) {
        const std::string line(TextView(doc.m_pResultBlock->PanelLines(i)));
        if (!line.empty()) all += line + "\n";
    }
    return all;
}

class ModelDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_modeldialogs";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        InstallModelDialogs();
        ConnectDocumentAccess();
    }
    void SetUp() override {
        g_nNewDocMode = kModeDnaHistogram;
        g_bSuppressSavePrompt = 1;
        CTarlonApp& app = TarlonApp();
        app.m_nGatingDialogState = -1;
        app.m_nBatchMode = 0;
        app.m_nAnalysisDocs = 1;
    }

    // A document holding the histogram, prepared by the engine as a pasted histogram is (handed
    // over at label 110, waiting for the model choice at 639).
    static std::unique_ptr<CTarlonDoc> DocumentHolding(const SyntheticHistogram& histogram) {
        auto doc = std::make_unique<CTarlonDoc>();
        doc->m_bAutoDelete = false;
        StartEngineWithDefaultSettings();
        EXPECT_EQ(HandOverHistogram(histogram), 639);
        CTarlonApp::StoreWorkBlocks();
        doc->StoreCoreState();
        return doc;
    }

    // What the view does after a click on the histogram while a pick is pending: the channel
    // is applied to the document and the waiting dialog checks it.
    static void ClickAt(CTarlonDoc& doc, platform::CTableDialog& dialog, float channel) {
        doc.m_fEditedValue = channel;
        doc.m_nEditedParam = -doc.m_nEditedParam;
        doc.ApplyPeakParameter();
        doc.m_bPickMarkOnCurve = 0;
        doc.m_fPickMarkValue = channel;
        dialog.SendMessage(platform::WM_VALIDATE_PICK);
    }
};

}  // namespace testsupport
