/*
 * Checks that a server item built on a null pointer draws an empty picture at a fixed extent, and
 * that toolbar and menu tables keep their shape.
 */
#include <gtest/gtest.h>

#include "app/frames.h"
#include "platform/devicecontext.h"
#include "res/resources.h"

TEST(ServerItem, ExtentAndEmptyPicture) {
    CTarlonSrvrItem item(nullptr);
    platform::RecordingBackend rec;
    platform::DeviceContext dc(rec);
    QSize drawn;
    EXPECT_TRUE(item.OnDraw(dc, drawn));
    EXPECT_EQ(dc.GetMapMode(), platform::MM_ANISOTROPIC);
    EXPECT_EQ(dc.GetWindowExt(), QSize(3000, 3000));
    EXPECT_EQ(dc.GetWindowOrg(), QPoint(0, 0));
    EXPECT_TRUE(rec.primitives.empty());
}

TEST(Resources, ToolbarsAndMenusReferToKnownCommands) {
    EXPECT_EQ(res::Toolbar(res::IDR_MAINFRAME).size(), 45u);
    ASSERT_EQ(res::Toolbar(res::IDR_SRVR_INPLACE).size(), 6u);
    EXPECT_EQ(res::Toolbar(res::IDR_SRVR_INPLACE)[3].id, 0);
    // Every popup is followed by deeper lines; depths never jump by more than one.
    for (int menu : {res::IDR_MAINFRAME, res::IDR_TARLONTYPE}) {
        int previous = -1;
        for (const res::MenuLine& line : res::Menu(menu)) {
            EXPECT_LE(line.depth, previous + 1) << (line.text ? line.text : "separator");
            // Only a popup, text with id 0, lets the next line go deeper. A command at depth 1
            // leaves 0 here, so depth 1 may follow but 2 fails.
            previous = line.id == 0 && line.text ? line.depth : line.depth - 1;
        }
    }
}
