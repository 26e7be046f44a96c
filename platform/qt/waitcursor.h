#pragma once

// The wait cursor for as long as the object lives. Nests; does nothing without a
// QGuiApplication (the terminal listing, or before the run has made one).
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // Puts the wait cursor back after something (a message box) showed another.
    void Restore();

private:
    bool m_bShown = false;
};
