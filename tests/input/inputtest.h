// Shared helpers of the input-engine tests: message and trace recording, and driver pairs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/blocks.h"
#include "engine/hooks.h"
#include "input/inputblocks.h"
#include "input/inputdriver.h"
#include "support/fcswriter.h"
#include "support/inputroad.h"
#include "support/tempdir.h"

namespace inputtest {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEngineMessageSink([this](const char* text, const char*, unsigned) {
            messages.emplace_back(text);
            return kAnswerOk;
        });
        SetEngineTraceSink([this](const char* text) {
            const std::string t(text);
            const std::string key = "calling INPUT_OPS.  states=";
            if (t.rfind(key, 0) == 0) labels.push_back(std::stoi(t.substr(key.size())));
        });
    }
    void TearDown() override {
        SetEngineMessageSink({});
        SetEngineTraceSink({});
    }

    // Points the engine at a file of the given type.
    void UseFile(const std::string& path, const char* type = "FCS") {
        TextCopy(DataFileName, path);
        TextCopy(cDataFileInfo.DataFileType, type);
        const auto slash = path.find_last_of('/');
        TextCopy(cDataFileInfo.DataFileTitle, slash == std::string::npos ? path : path.substr(slash + 1));
    }
    std::string Write(const std::string& name, const testsupport::FcsLayout& shape) {
        return testsupport::WriteFcs(dir.file(name), shape);
    }
    static void Pair(int16_t mode, int16_t event) { testsupport::InputPair(mode, event); }
    // Reads a file with (1, 1).
    void Load(const std::string& path, const char* type = "FCS") {
        UseFile(path, type);
        Pair(1, 1);
    }
    // Builds the one-parameter DNA histogram of a 0-based slot from the events in memory.
    static void Histogram(int slot) { testsupport::RegateHistogram(slot); }
    bool AnyMessageContains(const std::string& part) const {
        for (const auto& m : messages)
            if (m.find(part) != std::string::npos) return true;
        return false;
    }

    testsupport::TempDir dir;
    std::vector<std::string> messages;
    std::vector<int> labels;
};

}  // namespace inputtest
