/*
 * Routes commands, state updates and notifications to handlers listed in tables that are linked
 * through pBase. The search runs from the target's own table towards its bases, and the first
 * matching entry decides. DispatchCommand has DoUpdate work out the enabled state first and runs
 * the command only if that allows it.
 */
#include "platform/qt/cmdtarget.h"

const CmdTable CCmdTarget::commandTable{nullptr, {}};

bool CCmdTarget::DispatchToTables(unsigned nID, CmdCode nCode, CCmdUI* pCmdUI) {
    // hasHandler looks among the command entries, so an update handler alone does not count as
    // one.
    const CmdEntry::Kind wanted = nCode == CmdCode::updateUI ? CmdEntry::update : CmdEntry::command;
    for (const CmdTable* table = GetCommandTable(); table; table = table->pBase) {
        for (const CmdEntry& entry : table->entries) {
            if (entry.kind != wanted || nID < entry.nID || nID > entry.nLastID)
                continue;
            switch (nCode) {
            case CmdCode::hasHandler:
                return true;
            case CmdCode::command:
                entry.pfn(*this, nID, nullptr);
                return true;
            case CmdCode::updateUI:
                if (!pCmdUI)
                    return false;
                // Cleared first, so a handler that leaves it alone ends the routing. One that sets
                // it makes this return false, though base tables are not searched further here.
                pCmdUI->m_bContinueRouting = false;
                entry.pfn(*this, nID, pCmdUI);
                return !pCmdUI->m_bContinueRouting;
            }
        }
    }
    return false;
}

bool CCmdTarget::OnCmdMsg(unsigned nID, CmdCode nCode, CCmdUI* pCmdUI) {
    return DispatchToTables(nID, nCode, pCmdUI);
}

bool CCmdTarget::OnNotifyMsg(NMHDR* pNMHDR, LRESULT* pResult) {
    // Gives the handler a place to write even when the caller wants no result.
    LRESULT ignored = 0;
    LRESULT* result = pResult ? pResult : &ignored;
    *result = 0;
    for (const CmdTable* table = GetCommandTable(); table; table = table->pBase) {
        for (const CmdEntry& entry : table->entries) {
            if (entry.kind == CmdEntry::notify && entry.nCode == pNMHDR->code &&
                pNMHDR->idFrom >= entry.nID && pNMHDR->idFrom <= entry.nLastID) {
                entry.pfnNotify(*this, pNMHDR, result);
                return true;
            }
        }
    }
    return false;
}

bool CCmdTarget::DispatchCommand(unsigned nID) {
    CCmdUI state(nID);
    state.DoUpdate(this, true);
    if (!state.m_bEnabled)
        return false;
    return OnCmdMsg(nID, CmdCode::command);
}

void CCmdUI::Enable(bool bOn) {
    m_bEnabled = bOn;
    m_bEnableChanged = true;
}

void CCmdUI::SetCheck(int nCheck) { m_nCheck = nCheck; }

void CCmdUI::SetText(const std::string&) {}

void CCmdUI::SetRecentFileItems(const std::vector<std::string>& menuTexts) {
    // Goes through Enable so that DoUpdate sees the state as set and does not replace it.
    Enable(!menuTexts.empty());
}

bool CCmdUI::DoUpdate(CCmdTarget* pTarget, bool bDisableIfNoHandler) {
    if (!pTarget)
        return false;
    m_bEnableChanged = false;
    bool found = pTarget->OnCmdMsg(m_nID, CmdCode::updateUI, this);
    // A handler that only set a check, say, leaves the flag false; the item is then enabled
    // exactly when a command handler is found.
    if (bDisableIfNoHandler && !m_bEnableChanged) {
        const bool hasHandler = pTarget->OnCmdMsg(m_nID, CmdCode::hasHandler, this);
        Enable(hasHandler);
        found = found || hasHandler;
    }
    return found;
}
