/*
 * Puts a real application object, template and frame around an events document for each test, with
 * a view that copies the document's rows at a refresh. SetUp creates the document through the
 * template and OnFileNew, and the accessors look document, frame and view up again on each call,
 * so they follow whatever the template holds then. The pinned date and g_pEventsView outlive a
 * single object; TearDown resets the one and the view's destructor the other.
 */
#include "tests/document/docfixture.h"

#include "model/datecode.h"
#include "model/eventfile.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/recentfilelist.h"
#include "platform/core/afxstring.h"
#include "platform/qt/doctemplate.h"
#include "resources/resource.h"
#include "resources/strings.h"
#include "tests/support/eventfiles.h"

RecordingEventsView::RecordingEventsView() { g_pEventsView = this; }

// Clears the link only while it still points here, so a view destroyed after a newer one was
// constructed does not cut the newer one off.
RecordingEventsView::~RecordingEventsView() {
    if (g_pEventsView == this)
        g_pEventsView = nullptr;
}

void RecordingEventsView::RefreshList() {
    ++m_nRefreshes;
    m_rows.clear();
    const auto* doc = dynamic_cast<const CEventsDoc*>(GetDocument());
    // Without an events document the refresh still counts and the rows stay empty, but the
    // recorded flag keeps its old value and the hook is not run.
    if (!doc)
        return;
    m_bModifiedAtRefresh = doc->IsModified();
    for (const EventEntry& entry : *doc->m_pEventList)
        m_rows.emplace_back(entry.m_strMessage);
    if (m_onRefresh)
        m_onRefresh();
}

void DocumentTest::SetUp() {
    // The list sorts by next occurrence from today, so a fixed day keeps its order the same
    // whenever the tests run.
    SetTodayForTesting(20240601);
    AfxSetStringLoader(&LoadResourceString);
    app.InitNames();
    app.LoadStdProfileSettings(4);
    app.AddDocTemplate(CSingleDocTemplate::For<CEventsDoc, CFrameWnd, RecordingEventsView>(IDR_MAINFRAME));
    app.OnFileNew();
    ASSERT_NE(Doc(), nullptr);
    ASSERT_EQ(app.m_pMainWnd, Frame());
}

void DocumentTest::TearDown() {
    // Both settings are static or global, so a write fault or date left in place would reach the
    // next test.
    CFile::SetWriteFaultForTesting(nullptr);
    SetTodayForTesting(std::nullopt);
}

CEventsDoc* DocumentTest::Doc() const {
    return static_cast<CEventsDoc*>(app.GetDocTemplate()->GetDocument());
}

CFrameWnd* DocumentTest::Frame() const { return app.GetDocTemplate()->GetFrame(); }

RecordingEventsView* DocumentTest::View() const {
    return Frame() ? static_cast<RecordingEventsView*>(Frame()->GetActiveView()) : nullptr;
}

std::vector<std::string> DocumentTest::Events() const {
    std::vector<std::string> out;
    for (const EventEntry& entry : *Doc()->m_pEventList)
        out.emplace_back(entry.m_strMessage);
    return out;
}

void DocumentTest::Reset(const std::vector<std::string>& events, bool modified) {
    // With the flag cleared first, OnFileNew has no unsaved changes to ask about.
    Doc()->SetModifiedFlag(false);
    app.OnFileNew();
    for (const std::string& message : events)
        AddEvent(message);
    // Set last because AddEvent raises the flag: Reset({"a"}, false) ends with one event and an
    // unmodified document.
    Doc()->SetModifiedFlag(modified);
}

void DocumentTest::AddEvent(const std::string& message) {
    Doc()->m_pEventList->AddEvent(Birthday, 19700315, message);
    Doc()->SetModifiedFlag(true);
}

std::string DocumentTest::WriteEventFile(const std::string& name, const std::vector<std::string>& messages) const {
    std::vector<CEventList::NewEvent> events;
    for (const std::string& message : messages)
        events.push_back({Birthday, 19700315, message});
    return WriteEvents(dir, name, events);
}

std::string DocumentTest::CopyFixture(const std::string& fixture, const std::string& name) const {
    const std::string path = dir.file(name);
    WriteFileBytes(path, ReadFileBytes(TestDataPath(fixture)));
    return path;
}

std::vector<std::string> DocumentTest::RecentFiles() const {
    std::vector<std::string> out;
    // Empty slots are skipped, so the result can be shorter than GetSize().
    for (int i = 0; i < app.m_pRecentFileList->GetSize(); ++i) {
        if (!(*app.m_pRecentFileList)[i].empty())
            out.push_back((*app.m_pRecentFileList)[i]);
    }
    return out;
}

QString SavePrompt(const char* name) { return QString("Save changes to %1?").arg(name); }
