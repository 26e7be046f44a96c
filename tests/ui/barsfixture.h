#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <gtest/gtest.h>

#include "platform/qt/winapp.h"
#include "tests/support/testenv.h"
#include "ui/mainframe.h"

class QMenu;

// The application behind the frame: records the commands of the command surface and
// answers their update handlers from plain members.
class BarsApp : public CWinApp {
public:
    void OnCommand(unsigned nID) { commands.push_back(nID); }
    void OnUpdateOptions(CCmdUI* pCmdUI);

    bool bSelected = false;  // a row is selected: Edit and Delete enabled
    int nShowAll = 0;        // the check value of Show All
    std::vector<unsigned> commands;

    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdEntry commandEntries[];
    static const CmdTable commandTable;
};

class BarsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the program's main frame through LoadFrame, with a plain view; the settings file
    // may hold recent files first.
    void MakeFrame();
    // Shown and active, so window shortcuts reach it.
    void ShowFrame();
    QMenu* Popup(int nIndex) const;
    std::string Message() const { return frame->m_wndStatusBar.GetPaneText(0); }
    std::string Profile() const { return home.configDir() + "/ui_tests.INI"; }

    ScopedUserHome home;
    BarsApp app;
    QPointer<CMainFrame> frame;
};
