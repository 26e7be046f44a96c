#pragma once

#include "platform/core/shellchannel.h"

class QWidget;

// Activates a shown top-level window for a request that came from a launcher, with what that
// launcher gave for the purpose, so that a desktop which prevents focus stealing raises the
// window instead of only flashing it:
// - on X11 the startup notification's id: set as the window's _NET_STARTUP_ID, the time of
//   the user's action in it (…_TIME<n>) given with the activation, and the launch's feedback
//   ended ("remove:");
// - on Wayland the xdg-activation token, which Qt's Wayland plugin takes from
//   XDG_ACTIVATION_TOKEN when the window asks to be activated.
// Without either it is Qt's plain activation. The token is in the environment only for that
// call: no child process of the window ever gets one that was not its own.
void AfxActivateWindow(QWidget* window, const ShellActivation& activation);
