#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

class CCmdTarget;
class CCmdUI;

// What OnCmdMsg is asked to do with a command id.
enum class CmdCode {
    command,     // run the command handler
    updateUI,    // run the update handler with the CCmdUI
    hasHandler,  // only tell whether a command handler exists
};

using LRESULT = std::intptr_t;

// The header of a notification a control sends its owner: which control, and what happened.
struct NMHDR {
    unsigned idFrom;
    int code;
};

// Notification codes.
inline constexpr int NM_DBLCLK = -3;

// One row of a class's command table. The thunk casts the target back to the class that
// declared the handler, which the table's owner guarantees by deriving from it. A notify row
// matches a control id (nID to nLastID) and the notification code nCode.
struct CmdEntry {
    enum Kind { command, update, notify };
    unsigned nID;
    unsigned nLastID;  // == nID except for ranges
    Kind kind;
    void (*pfn)(CCmdTarget& target, unsigned nID, CCmdUI* pCmdUI);
    int nCode = 0;
    void (*pfnNotify)(CCmdTarget& target, NMHDR* pNMHDR, LRESULT* pResult) = nullptr;
};

// A class's entries and its base class's table; the walk goes derived first.
struct CmdTable {
    const CmdTable* pBase;
    std::span<const CmdEntry> entries;
};

namespace cmd_detail {
template <class T> struct MemberOf;
template <class C, class R, class... A> struct MemberOf<R (C::*)(A...)> {
    using Class = C;
};
template <auto Handler> using ClassOf = typename MemberOf<decltype(Handler)>::Class;
}  // namespace cmd_detail

// Table rows for member handlers, typed by the member pointer:
//   OnCommand<&CMyDoc::OnAdd>(ID_OPTIONS_ADD)                     void OnAdd()
//   OnUpdateCommandUI<&CMyDoc::OnUpdateAdd>(ID_OPTIONS_ADD)       void OnUpdateAdd(CCmdUI*)
//   OnCommandRange<&CWinApp::OnOpenRecentFile>(first, last)       void OnOpenRecentFile(unsigned)
//   OnUpdateCommandUIRange<&CMyView::OnUpdateFoo>(first, last)    void OnUpdateFoo(CCmdUI*)
//   OnNotify<&CMyView::OnDblclkList>(NM_DBLCLK, IDC_LIST)         void OnDblclkList(NMHDR*, LRESULT*)
template <auto Handler> constexpr CmdEntry OnCommand(unsigned id) {
    using C = cmd_detail::ClassOf<Handler>;
    static_assert(std::is_base_of_v<CCmdTarget, C>);
    return {id, id, CmdEntry::command,
            [](CCmdTarget& t, unsigned, CCmdUI*) { (static_cast<C&>(t).*Handler)(); }};
}

template <auto Handler> constexpr CmdEntry OnCommandRange(unsigned first, unsigned last) {
    using C = cmd_detail::ClassOf<Handler>;
    static_assert(std::is_base_of_v<CCmdTarget, C>);
    return {first, last, CmdEntry::command,
            [](CCmdTarget& t, unsigned nID, CCmdUI*) { (static_cast<C&>(t).*Handler)(nID); }};
}

template <auto Handler> constexpr CmdEntry OnUpdateCommandUI(unsigned id) {
    using C = cmd_detail::ClassOf<Handler>;
    static_assert(std::is_base_of_v<CCmdTarget, C>);
    return {id, id, CmdEntry::update,
            [](CCmdTarget& t, unsigned, CCmdUI* ui) { (static_cast<C&>(t).*Handler)(ui); }};
}

template <auto Handler> constexpr CmdEntry OnUpdateCommandUIRange(unsigned first, unsigned last) {
    using C = cmd_detail::ClassOf<Handler>;
    static_assert(std::is_base_of_v<CCmdTarget, C>);
    return {first, last, CmdEntry::update,
            [](CCmdTarget& t, unsigned, CCmdUI* ui) { (static_cast<C&>(t).*Handler)(ui); }};
}

template <auto Handler> constexpr CmdEntry OnNotify(int nCode, unsigned idFrom) {
    using C = cmd_detail::ClassOf<Handler>;
    static_assert(std::is_base_of_v<CCmdTarget, C>);
    return {idFrom, idFrom, CmdEntry::notify, nullptr, nCode,
            [](CCmdTarget& t, NMHDR* hdr, LRESULT* result) { (static_cast<C&>(t).*Handler)(hdr, result); }};
}

// Anything that handles commands. A derived class with handlers of its own declares
//   static const CmdTable commandTable;      // { &Base::commandTable, its entries }
//   const CmdTable* GetCommandTable() const override { return &commandTable; }
// and OnCmdMsg walks those tables; classes that pass commands on (view to document, frame to
// view and application) override OnCmdMsg.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    virtual const CmdTable* GetCommandTable() const { return &commandTable; }
    static const CmdTable commandTable;

    // True when a handler of the kind asked for was found (and, but for hasHandler, run).
    virtual bool OnCmdMsg(unsigned nID, CmdCode nCode, CCmdUI* pCmdUI = nullptr);

    // A command as the user gives it: asks the update handlers first and drops the command
    // when that leaves it disabled; otherwise routes it. True when a handler ran.
    bool DispatchCommand(unsigned nID);

    // A notification from a control this object owns, to this object's own tables only (a
    // control's owner is the window it sits in, so nothing routes further). *pResult is 0
    // unless the handler sets it; true when a handler ran.
    virtual bool OnNotifyMsg(NMHDR* pNMHDR, LRESULT* pResult);

protected:
    // This object's own tables, without routing elsewhere.
    bool DispatchToTables(unsigned nID, CmdCode nCode, CCmdUI* pCmdUI);
};

// The state of one command's menu item or button, as the update handlers set it. This base
// records the state; derived flavours also apply it to something the user sees.
class CCmdUI {
public:
    explicit CCmdUI(unsigned nID = 0) : m_nID(nID) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(bool bOn = true);
    // 0 unchecked, 1 checked, 2 indeterminate; other values as a menu shows them: checked.
    virtual void SetCheck(int nCheck = 1);
    // A radio item: its mark on or off (the item's menu draws it as a radio mark).
    void SetRadio(bool bOn = true) { SetCheck(bOn ? 1 : 0); }
    virtual void SetText(const std::string& text);
    // The recent-file menu: one menu text per entry, none when the list is empty.
    virtual void SetRecentFileItems(const std::vector<std::string>& menuTexts);

    // An update handler that calls this lets the routing go on to the next target.
    void ContinueRouting() { m_bContinueRouting = true; }

    // Runs the update handler found by routing from pTarget. When none decided the enabled
    // state and bDisableIfNoHandler is set, the command is enabled exactly when some target
    // has a command handler for it. True when any handler was found.
    bool DoUpdate(CCmdTarget* pTarget, bool bDisableIfNoHandler);

    unsigned m_nID;
    bool m_bEnabled = true;
    bool m_bEnableChanged = false;
    int m_nCheck = 0;
    bool m_bContinueRouting = false;
};
