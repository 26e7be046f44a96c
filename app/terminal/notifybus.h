#pragma once

#include <string>
#include <string_view>

// Whether the session bus is there and answers, asked before the notification module is
// loaded: Qt's connection to a bus that accepts and never speaks (a stopped dbus-daemon, a
// stale socket held by something else) waits for ever, with no deadline to give it. No Qt.
enum class BusAnswer {
    answers,  // the bus replied to the first words of the authentication
    absent,   // nothing to connect to, or it refused or closed the connection
    silent,   // connected, but no reply within the deadline
    unknown,  // an address of a kind not tried here (tcp, launchd, ...): Qt is left to try it
};

struct BusProbe {
    BusAnswer answer = BusAnswer::absent;
    std::string why;  // for absent and silent: what to tell the user
};

// The session bus as libdbus finds it: DBUS_SESSION_BUS_ADDRESS, else the socket in
// XDG_RUNTIME_DIR. Each unix address is tried in turn, as libdbus does; the first that takes
// the connection must answer within deadlineMilliseconds.
BusProbe ProbeSessionBus(int deadlineMilliseconds);

// The same for one address list ("unix:path=/run/user/1000/bus;unix:abstract=x").
BusProbe ProbeBusAddress(std::string_view addresses, int deadlineMilliseconds);

// A connection of this process's own to the session bus, held to learn when the session ends:
// connected to the first unix address that takes it, authenticated as this user (EXTERNAL) and
// greeted with Hello, all within deadlineMilliseconds. The socket (non-blocking,
// close-on-exec), or -1. The bus hangs up on it when it ends.
int ConnectSessionBus(int deadlineMilliseconds);

// The Hello method call to the bus, as the bytes of a D-Bus message.
std::string BusHelloMessage();
