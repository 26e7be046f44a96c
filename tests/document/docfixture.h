#pragma once

// The events document in its real surroundings: an application object with the program's
// string table and settings file, the single-document template with a plain frame, and a
// stand-in for the events view that records what the document asks of it.
#include <functional>
#include <string>
#include <vector>

#include <QApplication>

#include <gtest/gtest.h>

#include "document/eventsdoc.h"
#include "document/eventsviewlink.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/view.h"
#include "platform/qt/winapp.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testenv.h"

class RecordingEventsView : public CView, public CEventsViewLink {
public:
    RecordingEventsView();
    ~RecordingEventsView() override;

    void RefreshList() override;
    EventEntry* GetSelectedEvent() override { return nullptr; }

    int m_nRefreshes = 0;
    std::vector<std::string> m_rows;      // the messages, as of the last refresh
    bool m_bModifiedAtRefresh = false;   // the document's flag at the last refresh
    std::function<void()> m_onRefresh;   // run at each refresh, after the rows are taken
};

class DocumentTest : public ::testing::Test {
public:  // table rows reach in through a reference
    void SetUp() override;
    void TearDown() override;

    CEventsDoc* Doc() const;
    CFrameWnd* Frame() const;
    RecordingEventsView* View() const;
    std::vector<std::string> Events() const;  // the messages in list order

    // A document in a known state: new, holding these events, modified as asked.
    void Reset(const std::vector<std::string>& events = {}, bool modified = false);
    void AddEvent(const std::string& message);  // as a command does: the list and the flag

    // An event file with these messages (birthdays), written where asked; returns the path.
    std::string WriteEventFile(const std::string& name, const std::vector<std::string>& messages) const;
    std::string CopyFixture(const std::string& fixture, const std::string& name) const;
    std::vector<std::string> RecentFiles() const;

    ScopedUserHome home;
    ScopedTempDir dir;
    CWinApp app;
};

// "Save changes to %1?" as the save prompt shows it.
QString SavePrompt(const char* name);
