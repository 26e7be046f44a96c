// The document's place in the command routing.
#include <QAction>

#include "document/eventsettings.h"
#include "platform/qt/actioncmdui.h"
#include "resources/resource.h"
#include "tests/document/docfixture.h"

namespace {
using Commands = DocumentTest;

TEST_F(Commands, ShowAllIsCheckedFromTheSetting) {
    CEventSettings settings;
    CEventSettings* old = g_pEventSettings;
    // The global points at a local object until the old pointer goes back at the end. The checks
    // in between are EXPECTs, as a failed ASSERT would return and leave it dangling.
    g_pEventSettings = &settings;
    QAction action("&Show All Events");
    Frame()->AddCommandAction(&action, ID_OPTIONS_SHOWALL);
    // isChecked() is true for both 1 and 2, so only the property tells them apart; the closing 0
    // shows the tick being taken away again.
    for (const int value : {0, 1, 2, 0}) {
        SCOPED_TRACE(value);
        settings.m_bShowAll = value;
        Frame()->UpdateCommandActions();
        EXPECT_TRUE(action.isEnabled());
        EXPECT_EQ(action.isChecked(), value != 0);
        EXPECT_EQ(action.property("checkState").toInt(), value);
    }
    g_pEventSettings = old;
}

TEST_F(Commands, EventCommandsReachTheDocumentThroughTheFrame) {
    for (const unsigned id : {ID_OPTIONS_ADD, ID_OPTIONS_WARNINGDAYS, ID_OPTIONS_SHOWALL, ID_OPTIONS_DELETE,
                              ID_OPTIONS_EDIT, ID_FILE_SAVE, ID_FILE_SAVE_AS}) {
        SCOPED_TRACE(id);
        // Asking the document alone would still pass if the frame stopped answering for these
        // commands.
        EXPECT_TRUE(Frame()->OnCmdMsg(id, CmdCode::hasHandler));
        EXPECT_TRUE(Doc()->OnCmdMsg(id, CmdCode::hasHandler));
    }
    EXPECT_FALSE(Doc()->OnCmdMsg(ID_FILE_NEW, CmdCode::hasHandler)) << "File New is the application's";
}
}  // namespace
