/*
 * Translates an accelerator entry for Qt: QtKeyOf maps the virtual-key code, with 0 for no
 * counterpart, and AfxAccelKeySequence adds the modifiers from the entry's flags.
 */
#include "platform/qt/accelkey.h"

namespace {
// The virtual keys with a Qt counterpart; letters and digits are their own codes.
int QtKeyOf(std::uint16_t vk) {
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + (vk - '0');
    // Relies on both sides numbering these keys without gaps: 0x74 is four past F1 and so gives
    // F5.
    if (vk >= 0x70 && vk <= 0x87)  // VK_F1 to VK_F24
        return Qt::Key_F1 + (vk - 0x70);
    switch (vk) {
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case 0x21: return Qt::Key_PageUp;
    case 0x22: return Qt::Key_PageDown;
    case 0x23: return Qt::Key_End;
    case 0x24: return Qt::Key_Home;
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    case 0x28: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: return 0;
    }
}
}  // namespace

QKeySequence AfxAccelKeySequence(const AccelEntry& entry) {
    // Without FVIRTKEY the key is a character code, and the same number would mean something else:
    // 0x70 is the letter p there but F1 as a virtual key.
    if (!(entry.fVirt & FVIRTKEY))
        return {};
    const int key = QtKeyOf(entry.key);
    if (key == 0)
        return {};
    Qt::KeyboardModifiers mods;
    if (entry.fVirt & FCONTROL)
        mods |= Qt::ControlModifier;
    if (entry.fVirt & FSHIFT)
        mods |= Qt::ShiftModifier;
    if (entry.fVirt & FALT)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}
