// Command tables, routing view -> document -> frame -> application, and the update handlers.
#include <string>
#include <vector>

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QMenu>
#include <QStyleOptionMenuItem>

#include <gtest/gtest.h>

#include "platform/qt/actioncmdui.h"
#include "platform/qt/cmdtarget.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/document.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/view.h"
#include "platform/qt/winapp.h"

namespace {
// Ids for the routing cases: 1..4 handled by one level each, 5 by all of them, 6 by none.
constexpr unsigned kViewOnly = 1, kDocOnly = 2, kFrameOnly = 3, kAppOnly = 4, kEveryone = 5, kNobody = 6;
constexpr unsigned kUpdateOnly = 7;    // an update handler, no command handler
constexpr unsigned kDisabled = 8;      // a handler and an update handler that disables it
constexpr unsigned kCheckOnly = 9;     // a handler and an update handler that only checks
constexpr unsigned kPassOn = 10;       // the view's update handler passes it on to the document
// Both ends belong to the range: 20 and 29 reach the range handler and 30 reaches nobody. The
// range must stay clear of the single ids 1 to 10, or a case would match two entries.
constexpr unsigned kRangeFirst = 20, kRangeLast = 29;

// The log shared by the command handlers, each of which appends one string when it runs. SetUp
// empties it, and a test that dispatches several times and looks after each one has to clear it
// itself.
std::vector<std::string> g_calls;

class RouteView : public CView {
public:
    void OnViewOnly() { g_calls.push_back("view"); }
    void OnEveryone() { g_calls.push_back("view"); }
    // Sets no state of its own, so the check of 1 expected for kPassOn can come only from the
    // document's update handler.
    void OnUpdatePassOn(CCmdUI* pCmdUI) { pCmdUI->ContinueRouting(); }
    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdEntry commandEntries[];
    static const CmdTable commandTable;
};
// kPassOn has an update entry here but no command entry; the command handler that keeps it enabled
// is the document's.
const CmdEntry RouteView::commandEntries[] = {
    OnCommand<&RouteView::OnViewOnly>(kViewOnly),
    OnCommand<&RouteView::OnEveryone>(kEveryone),
    OnUpdateCommandUI<&RouteView::OnUpdatePassOn>(kPassOn),
};
// The first member links to the table of the base class, which is searched when these entries have
// no match.
const CmdTable RouteView::commandTable{&CCmdTarget::commandTable, RouteView::commandEntries};

// A middle class that makes the document's table chain two steps long. kDocOnly is handled here
// and again in RouteDoc, while the range is handled here alone, so one id tests precedence and the
// other tests fall-through.
class RouteDocBase : public CDocument {
public:
    // No case expects "doc base". Finding it in the log would mean that the base's table was
    // searched before the derived one.
    void OnDocOnly() { g_calls.push_back("doc base"); }
    // One handler serves ten ids and is given the one that was sent, so command 25 logs "range
    // 25".
    void OnRange(unsigned nID) { g_calls.push_back("range " + std::to_string(nID)); }
    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdEntry commandEntries[];
    static const CmdTable commandTable;
};
const CmdEntry RouteDocBase::commandEntries[] = {
    OnCommand<&RouteDocBase::OnDocOnly>(kDocOnly),
    OnCommandRange<&RouteDocBase::OnRange>(kRangeFirst, kRangeLast),
};
const CmdTable RouteDocBase::commandTable{&CDocument::commandTable, RouteDocBase::commandEntries};

// The derived table comes first; what it lacks falls through to the base's.
class RouteDoc : public RouteDocBase {
public:
    // This hides the base's function and does not override it, as neither is virtual. Which of the
    // two runs is decided by the order of the tables.
    void OnDocOnly() { g_calls.push_back("doc derived"); }
    void OnEveryone() { g_calls.push_back("doc"); }
    void OnDisabled() { g_calls.push_back("disabled ran"); }
    void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(false); }
    void OnCheckOnly() { g_calls.push_back("check only"); }
    // Counts its calls and takes the check from a member, so a test can change the document's
    // state between two passes and see how often a pass came by.
    void OnUpdateCheckOnly(CCmdUI* pCmdUI) {
        ++updates;
        pCmdUI->SetCheck(check);
    }
    // Sets a check and leaves enabling alone; with no command handler for kUpdateOnly, the command
    // is expected to stay disabled with its check at 1.
    void OnUpdateUpdateOnly(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    void OnPassOn() { g_calls.push_back("pass on"); }
    void OnUpdatePassOn(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    int check = 1;
    // Grows with each update call for kCheckOnly, including the one ExecuteCommand makes to learn
    // whether the command is enabled.
    int updates = 0;
    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdEntry commandEntries[];
    static const CmdTable commandTable;
};
// A command and its update are separate entries under the same id. kDocOnly and kEveryone have no
// update entry, and kUpdateOnly has no command entry.
const CmdEntry RouteDoc::commandEntries[] = {
    OnCommand<&RouteDoc::OnDocOnly>(kDocOnly),
    OnCommand<&RouteDoc::OnEveryone>(kEveryone),
    OnCommand<&RouteDoc::OnDisabled>(kDisabled),
    OnUpdateCommandUI<&RouteDoc::OnUpdateDisabled>(kDisabled),
    OnCommand<&RouteDoc::OnCheckOnly>(kCheckOnly),
    OnUpdateCommandUI<&RouteDoc::OnUpdateCheckOnly>(kCheckOnly),
    OnUpdateCommandUI<&RouteDoc::OnUpdateUpdateOnly>(kUpdateOnly),
    OnCommand<&RouteDoc::OnPassOn>(kPassOn),
    OnUpdateCommandUI<&RouteDoc::OnUpdatePassOn>(kPassOn),
};
const CmdTable RouteDoc::commandTable{&RouteDocBase::commandTable, RouteDoc::commandEntries};

class RouteFrame : public CFrameWnd {
public:
    void OnFrameOnly() { g_calls.push_back("frame"); }
    void OnEveryone() { g_calls.push_back("frame"); }
    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdEntry commandEntries[];
    static const CmdTable commandTable;
};
const CmdEntry RouteFrame::commandEntries[] = {
    OnCommand<&RouteFrame::OnFrameOnly>(kFrameOnly),
    OnCommand<&RouteFrame::OnEveryone>(kEveryone),
};
const CmdTable RouteFrame::commandTable{&CCmdTarget::commandTable, RouteFrame::commandEntries};

class RouteApp : public CWinApp {
public:
    void OnAppOnly() { g_calls.push_back("app"); }
    void OnEveryone() { g_calls.push_back("app"); }
    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdEntry commandEntries[];
    static const CmdTable commandTable;
};
const CmdEntry RouteApp::commandEntries[] = {
    OnCommand<&RouteApp::OnAppOnly>(kAppOnly),
    OnCommand<&RouteApp::OnEveryone>(kEveryone),
};
const CmdTable RouteApp::commandTable{&CWinApp::commandTable, RouteApp::commandEntries};

// Builds a real application, document, frame and view for each test, so that commands travel the
// route the program uses and not one wired up by hand.
class Routing : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        // Has to come before OnFileNew, since the template names the document, frame and view
        // classes that the new file is made of.
        app.AddDocTemplate(CSingleDocTemplate::For<RouteDoc, RouteFrame, RouteView>(1));
        app.OnFileNew();
        frame = app.m_pMainWnd;
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers without checking them.
        ASSERT_NE(frame, nullptr);
        // The cast holds because the template above was made for RouteDoc.
        doc = static_cast<RouteDoc*>(frame->GetActiveDocument());
        ASSERT_NE(doc, nullptr);
    }

    RouteApp app;
    // Both pointers are borrowed from what the application created; the fixture never deletes
    // them.
    CFrameWnd* frame = nullptr;
    RouteDoc* doc = nullptr;
};

// Sends each id to the frame and compares the whole log, so a second handler running after the
// first would fail too. kEveryone has a handler at all four levels and must log "view" alone.
TEST_F(Routing, TheFirstTargetWithAHandlerTakesTheCommand) {
    struct Case {
        unsigned id;
        const char* handledBy;  // null: nobody
    };
    const Case cases[] = {
        {kViewOnly, "view"},        {kDocOnly, "doc derived"}, {kFrameOnly, "frame"},
        {kAppOnly, "app"},          {kEveryone, "view"},       {kNobody, nullptr},
        {kRangeFirst, "range 20"},  {25, "range 25"},          {kRangeLast, "range 29"},
        {kRangeLast + 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_calls.clear();
        // The frame is the entry point but not the first to be asked: it has a handler for
        // kEveryone itself, and the view's still wins.
        const bool handled = frame->OnCmdMsg(c.id, CmdCode::command);
        EXPECT_EQ(handled, c.handledBy != nullptr);
        EXPECT_EQ(g_calls, c.handledBy ? std::vector<std::string>{c.handledBy} : std::vector<std::string>{});
    }
}

// Runs one update per id and looks at the state left in the CCmdUI. Enabling depends on finding a
// command handler, while the check comes from the update handler, so the two can differ:
// kUpdateOnly ends disabled with a check of 1.
TEST_F(Routing, UpdateStateFollowsHandlers) {
    struct Case {
        const char* name;
        unsigned id;
        bool enabled;
        int check;
    };
    const Case cases[] = {
        {"a command handler alone enables", kDocOnly, true, 0},
        {"no handler of either kind disables", kNobody, false, 0},
        {"an update handler without a command handler still leaves it disabled", kUpdateOnly, false, 1},
        {"an update handler that disables wins over the command handler", kDisabled, false, 0},
        {"an update handler that only checks leaves it enabled", kCheckOnly, true, 1},
        {"ContinueRouting hands the update on to the document", kPassOn, true, 1},
        {"a range handler enables every id of the range", 27, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so no state carries over from the case before.
        CCmdUI ui(c.id);
        // With true as the second argument, an id without a command handler comes out disabled, as
        // kNobody shows.
        ui.DoUpdate(frame, true);
        EXPECT_EQ(ui.m_bEnabled, c.enabled);
        EXPECT_EQ(ui.m_nCheck, c.check);
    }
}

// ExecuteCommand asks the update handler before it dispatches. RouteDoc does have a handler for
// kDisabled, so the missing "disabled ran" in the log shows that the refusal came first.
TEST_F(Routing, DisabledCommandsAreDroppedWhenTriggered) {
    EXPECT_FALSE(frame->ExecuteCommand(kDisabled));
    EXPECT_FALSE(frame->ExecuteCommand(kNobody));
    EXPECT_TRUE(frame->ExecuteCommand(kCheckOnly));
    EXPECT_EQ(g_calls, std::vector<std::string>{"check only"});
}

TEST_F(Routing, ActionsCarryTheUpdateStateAndTriggerTheirCommand) {
    QMenu menu;
    QAction disabled("Disabled"), checked("Checked"), plain("Plain"), nobody("Nobody");
    for (QAction* a : {&disabled, &checked, &plain, &nobody})
        menu.addAction(a);
    // From here on the frame knows which command each action stands for; an update pass sets the
    // action's state, and a trigger sends the command.
    frame->AddCommandAction(&disabled, kDisabled);
    frame->AddCommandAction(&checked, kCheckOnly);
    frame->AddCommandAction(&plain, kViewOnly);
    frame->AddCommandAction(&nobody, kNobody);
    frame->AddCommandMenu(&menu);

    // A QAction's checked flag knows only on and off, so the value 2 is also kept in the action's
    // "checkState" property.
    doc->check = 2;
    // Emitting the signal runs the update that opening the menu would, without a popup on the
    // screen.
    emit menu.aboutToShow();
    EXPECT_FALSE(disabled.isEnabled());
    EXPECT_TRUE(checked.isEnabled());
    EXPECT_TRUE(checked.isChecked());
    EXPECT_EQ(checked.property("checkState").toInt(), 2);
    EXPECT_TRUE(plain.isEnabled());
    EXPECT_FALSE(nobody.isEnabled());

    doc->check = 0;
    // The same pass asked for directly, as a toolbar needs it, with no menu about to open.
    frame->UpdateCommandActions();
    EXPECT_FALSE(checked.isChecked());

    plain.trigger();
    checked.trigger();
    // The extra parentheses keep the macro from taking the comma between the braces as the end of
    // its first argument.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"view", "check only"}));
}

TEST_F(Routing, ManyIdleRequestsMakeOneUpdatePass) {
    QAction action("Counted");
    frame->AddCommandAction(&action, kCheckOnly);
    // Drops whatever was counted while the window and the action were set up.
    doc->updates = 0;

    for (int i = 0; i < 5; ++i)
        app.RequestIdleUpdate();
    EXPECT_EQ(doc->updates, 0) << "the pass waits for the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->updates, 1);

    // Nothing asked for: no further pass, however often the event loop runs.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(doc->updates, 1);

    // A command asks for one.
    frame->ExecuteCommand(kCheckOnly);
    // Taken before the event loop runs, so the comparison below counts the idle pass alone.
    const int afterDispatch = doc->updates;  // the dispatch's own enabled check
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->updates, afterDispatch + 1);
}

// Takes one menu through lists of three, one, no and four names. The entries must stay between
// "Save As" and "Exit" throughout, and the placeholder may show only while the list is empty.
TEST_F(Routing, RecentFileEntriesFollowThePlaceholder) {
    QMenu menu;
    QAction before("Save As"), placeholder("Recent File"), after("Exit");
    menu.addAction(&before);
    menu.addAction(&placeholder);
    menu.addAction(&after);

    // Lists what a user would see, in menu order. Hidden actions are skipped, so entries kept for
    // later use do not count.
    auto texts = [&] {
        QStringList out;
        for (QAction* a : menu.actions()) {
            if (a->isVisible())
                out << a->text() + (a->isEnabled() ? "" : " (disabled)");
        }
        return out;
    };

    frame->ShowRecentFileActions(&placeholder, {"&1 a.evt", "&2 b.evt", "&3 /x/c.evt"});
    EXPECT_EQ(texts(), (QStringList{"Save As", "&1 a.evt", "&2 b.evt", "&3 /x/c.evt", "Exit"}));
    // Holds the hidden actions as well, and is kept to compare identities at the end.
    const QList<QAction*> made = menu.actions();

    frame->ShowRecentFileActions(&placeholder, {"&1 b.evt"});
    EXPECT_EQ(texts(), (QStringList{"Save As", "&1 b.evt", "Exit"}));

    // With no names the placeholder comes back under its own text, but disabled.
    frame->ShowRecentFileActions(&placeholder, {});
    EXPECT_EQ(texts(), (QStringList{"Save As", "Recent File (disabled)", "Exit"}));

    frame->ShowRecentFileActions(&placeholder, {"&1 a.evt", "&2 b.evt", "&3 /x/c.evt", "&4 d.evt"});
    EXPECT_EQ(texts(), (QStringList{"Save As", "&1 a.evt", "&2 b.evt", "&3 /x/c.evt", "&4 d.evt", "Exit"}));
    const QList<QAction*> again = menu.actions();
    // Compares pointers, not texts: the first four actions of the menu must be the same objects
    // after the list has shrunk to nothing and grown again.
    EXPECT_EQ(again.mid(0, 4), made.mid(0, 4)) << "the entries are the actions made the first time";
}

TEST(CmdUI, ActionFlavourAppliesStateToTheAction) {
    QAction action("x");
    struct Case {
        int check;
        bool checked;
    };
    // The action is shared by the cases. Any value but 0 counts as checked, and the property keeps
    // the exact number, so 5 stays 5. Even SetCheck(0) makes the action checkable.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{5, true}}) {
        SCOPED_TRACE(c.check);
        CActionCmdUI ui(&action, 1);
        ui.SetCheck(c.check);
        EXPECT_TRUE(action.isCheckable());
        EXPECT_EQ(action.isChecked(), c.checked);
        EXPECT_EQ(action.property("checkState").toInt(), c.check);
    }
    CActionCmdUI ui(&action, 1);
    ui.Enable(false);
    EXPECT_FALSE(action.isEnabled());
    ui.SetText("&Open\tCtrl+O");
    EXPECT_EQ(action.text(), "&Open\tCtrl+O");
}
// What a widget showing the action sees: the check state it would draw at each change it is
// told of, as a toolbar button that draws the indeterminate state reads it.
class CheckStateWatcher : public QWidget {
public:
    std::vector<int> seen;

protected:
    void actionEvent(QActionEvent* event) override {
        // Adding an action to a widget also arrives as an action event; the type test keeps that
        // out of the log.
        if (event->type() == QEvent::ActionChanged)
            seen.push_back(event->action()->property(kCheckStateProperty).toInt());
    }
};

// The check mark a menu draws for its item.
class MenuLook : public QMenu {
public:
    // initStyleOption is protected in QMenu, which is why this is a subclass. An item draws a mark
    // only if it is both checkable and checked, so both are asked.
    bool ShowsChecked(QAction* action) {
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        return option.checkType != QStyleOptionMenuItem::NotCheckable && option.checked;
    }
};

TEST(CmdUI, EveryCheckStateChangeReachesTheWidgetsWithItsValue) {
    QAction action("Show All");
    CheckStateWatcher button;
    button.addAction(&action);
    MenuLook menu;
    menu.addAction(&action);
    {
        // Brings the action to 0 and makes it checkable before the steps start, because the first
        // step is "0 to 2".
        CActionCmdUI ui(&action, 1);
        ui.SetCheck(0);
    }
    struct Step {
        const char* name;
        int check;
        bool menuChecked;
    };
    // The six steps are the six possible changes between 0, 1 and 2, and each starts where the one
    // before ended, so their order matters. Between 1 and 2 the action's checked flag stays true,
    // so that flag alone would tell the widgets nothing.
    const Step steps[] = {
        {"0 to 2", 2, true}, {"2 to 1", 1, true}, {"1 to 2", 2, true},
        {"2 to 0", 0, false}, {"0 to 1", 1, true}, {"1 to 0", 0, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        button.seen.clear();
        CActionCmdUI ui(&action, 1);
        ui.SetCheck(step.check);
        ASSERT_FALSE(button.seen.empty()) << "the widgets were not told";
        // One change may send several notices. The last one decides what a widget ends up drawing,
        // so that one must carry the new value.
        EXPECT_EQ(button.seen.back(), step.check);
        EXPECT_EQ(menu.ShowsChecked(&action), step.menuChecked);

        button.seen.clear();
        ui.SetCheck(step.check);
        EXPECT_TRUE(button.seen.empty()) << "an update pass that changes nothing redraws nothing";
    }
}
}  // namespace
