#pragma once

#include <string>
#include <vector>

// Whether the window could open: an explicit Qt platform (QT_QPA_PLATFORM, or "-platform"
// among the window's arguments) is always obeyed; otherwise a Wayland compositor or an X11
// server must answer a connection. Only the environment and sockets are looked at, so the
// terminal side never loads the window system to find out.
bool IsDisplayReachable(const std::vector<std::string>& windowArgs);

// The parts, for the tests. Each takes the variable's value (null when unset).
bool IsWaylandReachable(const char* waylandDisplay, const char* runtimeDir);
// ":0", ":0.1", "unix:0", "host:10.0", "/path/to/socket:0".
bool IsX11Reachable(const char* display);
