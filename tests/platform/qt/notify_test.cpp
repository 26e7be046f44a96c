// Notifications from controls through the owner's command tables.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/qt/cmdtarget.h"

namespace {

constexpr int kOtherCode = -2;
constexpr unsigned kList = 1004, kOtherList = 1005;

// Handlers add a line here when called. Both tests share it, so each clears it before dispatching.
std::vector<std::string> g_heard;

// Handles two codes of the same control. Owner repeats only the double click, so one code shows
// the derived row winning and the other shows the search going on into the base table.
class OwnerBase : public CCmdTarget {
public:
    void OnBaseDblclk(NMHDR*, LRESULT*) { g_heard.push_back("base dblclk"); }
    void OnBaseOther(NMHDR*, LRESULT*) { g_heard.push_back("base other"); }
    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdEntry commandEntries[];
    static const CmdTable commandTable;
};
const CmdEntry OwnerBase::commandEntries[] = {
    OnNotify<&OwnerBase::OnBaseDblclk>(NM_DBLCLK, kList),
    OnNotify<&OwnerBase::OnBaseOther>(kOtherCode, kList),
};
// The first member links to the parent's table. A lookup starts at the table GetCommandTable
// returns and follows these links: Owner, OwnerBase, CCmdTarget.
const CmdTable OwnerBase::commandTable{&CCmdTarget::commandTable, OwnerBase::commandEntries};

class Owner : public OwnerBase {
public:
    void OnCommand1004() { g_heard.push_back("command"); }
    void OnDblclk(NMHDR* pNMHDR, LRESULT* pResult) {
        // The control's id goes into the text to show that the caller's header reaches the
        // handler: "derived dblclk 1004".
        g_heard.push_back("derived dblclk " + std::to_string(pNMHDR->idFrom));
        *pResult = 42;
    }
    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdEntry commandEntries[];
    static const CmdTable commandTable;
};
const CmdEntry Owner::commandEntries[] = {
    OnCommand<&Owner::OnCommand1004>(kList),
    OnNotify<&Owner::OnDblclk>(NM_DBLCLK, kList),
};
const CmdTable Owner::commandTable{&OwnerBase::commandTable, Owner::commandEntries};

TEST(Notify, TheOwnersTablesMatchControlAndCode) {
    struct Case {
        const char* name;
        unsigned idFrom;
        int code;
        bool handled;
        const char* heard;  // null: nothing
        LRESULT result;
    };
    const Case kCases[] = {
        {"derived entry first", kList, NM_DBLCLK, true, "derived dblclk 1004", 42},
        {"other code from the base", kList, kOtherCode, true, "base other", 0},
        {"another control", kOtherList, NM_DBLCLK, false, nullptr, 0},
        {"a code nobody handles", kList, -100, false, nullptr, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_heard.clear();
        Owner owner;
        NMHDR header{c.idFrom, c.code};
        // A result of 0 is expected even where nothing handles the notification or the handler
        // leaves it alone, so OnNotifyMsg itself has to replace the -7.
        LRESULT result = -7;  // whatever the caller left there
        EXPECT_EQ(owner.OnNotifyMsg(&header, &result), c.handled);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(g_heard, c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{});
    }
}

TEST(Notify, CommandsAndNotificationsStayApart) {
    g_heard.clear();
    Owner owner;
    // A notify row answers no command of the same id, and a command row no notification.
    EXPECT_TRUE(owner.OnCmdMsg(kList, CmdCode::command));
    EXPECT_EQ(g_heard, std::vector<std::string>{"command"});
    OwnerBase base;
    // OwnerBase has two notify rows for kList but no command row, so asking for a command handler
    // of that id must find none.
    EXPECT_FALSE(base.OnCmdMsg(kList, CmdCode::hasHandler));
    NMHDR header{kList, NM_DBLCLK};
    // A caller that wants no result may pass null; the base handler does not touch the pointer.
    EXPECT_TRUE(base.OnNotifyMsg(&header, nullptr));
}

}  // namespace
