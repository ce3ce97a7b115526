#include <gtest/gtest.h>

#include <string>

#include "platform/displaytext.h"

namespace {

// UTF-8 names show as their characters; bytes that are not UTF-8 (an older instrument file's
// Latin-1) show one character per byte.
TEST(DisplayText, ReadsUtf8AndFallsBackToLatin1) {
    struct Case {
        std::string bytes;
        QString shown;
    };
    const Case cases[] = {
        {"Sample 12", QStringLiteral("Sample 12")},
        {"Zellkern \xC3\xBC\x62\x65r \xC3\x89tape \xE2\x80\x93 \xCE\xB1", QString::fromUtf8("Zellkern über Étape – α")},
        {"\xC9tape \xFC", QString::fromUtf8("Étape ü")},
        {"broken \xE2\x80", QString::fromLatin1("broken \xE2\x80")},
        {"", QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::DisplayText(c.bytes), c.shown) << c.bytes;
}

}  // namespace
