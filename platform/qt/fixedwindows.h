#pragma once

// Keeps every window of fixed size (the frame, the dialogs) out of the maximised state. X11
// window managers offer no maximise box for such a window; the title bar that Qt's Wayland
// plugin draws for itself always has one, and a click on it would leave the window maximised
// in the compositor's eyes at its own size. Once the QApplication exists; later calls do nothing.
void AfxKeepFixedWindowsUnmaximized();
