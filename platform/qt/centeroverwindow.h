#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// Moves pWindow, keeping its size, so that it stands centred over pOver's outer rectangle,
// or over the whole primary screen when pOver is null; a top-level window only where the
// program may place its windows. Nothing keeps it on the screen. Odd
// differences of size are truncated toward zero, so the odd pixel falls to the right (or
// below) whether the window is smaller or larger than pOver.
void CenterOverWindow(QWidget* pWindow, QWidget* pOver);

// False where the display server places top-level windows itself (Wayland).
bool AfxCanPlaceWindows();

// The top-left corner of a window rectangle centred over another.
QPoint CenteredPosition(const QRect& window, const QRect& over);
