#pragma once

#include <optional>

// Caps Lock, Num Lock and Scroll Lock as the display server reports them. Qt has no call for
// this; on X11 the XKB indicator state tells, elsewhere nothing does.
struct LockKeyState {
    bool bCaps = false;
    bool bNum = false;
    bool bScroll = false;
};

// Nullopt where the display server does not tell.
std::optional<LockKeyState> AfxGetLockKeyState();

// Tests set the state the query returns; nullopt asks the display server again.
void AfxSetLockKeyStateForTesting(std::optional<LockKeyState> state);
