#include "app/terminal/notifybus.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of key among an address's "key=value,key=value", its %XX escapes undone.
std::optional<std::string> AddressValue(std::string_view params, std::string_view key) {
    while (!params.empty()) {
        const std::size_t comma = params.find(',');
        const std::string_view pair = params.substr(0, comma);
        params.remove_prefix(comma == std::string_view::npos ? params.size() : comma + 1);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos || pair.substr(0, eq) != key) continue;
        std::string value;
        for (std::size_t i = eq + 1; i < pair.size(); ++i) {
            const int high = pair[i] == '%' && i + 2 < pair.size() ? HexDigit(pair[i + 1]) : -1;
            const int low = high >= 0 ? HexDigit(pair[i + 2]) : -1;
            if (low >= 0) {
                value += static_cast<char>(high * 16 + low);
                i += 2;
            } else {
                value += pair[i];
            }
        }
        return value;
    }
    return std::nullopt;
}

// Where a unix address leads, as a socket address; none for one that cannot be connected to
// (a listening form such as dir=, or a path too long).
std::optional<std::pair<sockaddr_un, socklen_t>> UnixSocketAddress(std::string_view params) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::optional<std::string> path = AddressValue(params, "path");
    const std::optional<std::string> abstract = AddressValue(params, "abstract");
    if (!path && AddressValue(params, "runtime") == "yes") {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime && *runtime) path = std::string(runtime) + "/bus";
    }
    const std::string* name = path ? &*path : abstract ? &*abstract : nullptr;
    if (!name || name->empty() || name->size() >= sizeof address.sun_path) return std::nullopt;
    const std::size_t at = path ? 0 : 1;  // an abstract name follows a zero byte
    std::memcpy(address.sun_path + at, name->data(), name->size());
    const std::size_t used = offsetof(sockaddr_un, sun_path) + at + name->size() + (path ? 1 : 0);
    return std::make_pair(address, static_cast<socklen_t>(used));
}

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on fd until the deadline; false when it passed first.
bool Await(int fd, short events, Clock::time_point deadline) {
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, RemainingMs(deadline));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// The first words of the authentication: AUTH with no mechanism asks the bus for the ones it
// takes, and any bus answers that with a line (REJECTED and the list), whoever asks.
BusProbe Handshake(int fd, Clock::time_point deadline) {
    static constexpr char kAsk[] = "\0AUTH\r\n";
    std::size_t sent = 0;
    while (sent < sizeof kAsk - 1) {
        const ssize_t n = ::send(fd, kAsk + sent, sizeof kAsk - 1 - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
        } else if (n < 0 && errno == EAGAIN) {
            if (!Await(fd, POLLOUT, deadline)) return {BusAnswer::silent, "the session bus does not answer"};
        } else {
            return {BusAnswer::absent, std::string("no session bus: ") + std::strerror(errno)};
        }
    }
    // A reply line is short; a peer that sends more without a line end is no bus.
    char reply[256];
    std::size_t got = 0;
    while (got < sizeof reply) {
        if (!Await(fd, POLLIN, deadline)) return {BusAnswer::silent, "the session bus does not answer"};
        const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return {BusAnswer::absent, "no session bus: it closed the connection"};
        got += static_cast<std::size_t>(n);
        if (std::string_view(reply, got).find("\r\n") != std::string_view::npos) return {BusAnswer::answers, {}};
    }
    return {BusAnswer::absent, "no session bus: it does not speak D-Bus"};
}

// Sends all of bytes by the deadline.
bool SendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else if (!(n < 0 && errno == EAGAIN && Await(fd, POLLOUT, deadline))) return false;
    }
    return true;
}

// One line of the authentication (at most 256 bytes, \r\n included); none by the deadline.
std::optional<std::string> ReceiveLine(int fd, Clock::time_point deadline) {
    std::string line;
    while (line.size() < 256) {
        if (!Await(fd, POLLIN, deadline)) return std::nullopt;
        char c;  // a byte at a time: what follows the line is the bus's first message
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return std::nullopt;
        line += c;
        if (line.ends_with("\r\n")) return line;
    }
    return std::nullopt;
}

// AUTH EXTERNAL as this user, BEGIN and the Hello that every client sends first: a bus drops
// a connection that never says Hello.
bool Authenticate(int fd, Clock::time_point deadline) {
    const std::string uid = std::to_string(::geteuid());
    std::string ask("\0AUTH EXTERNAL ", 15);
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned char c : uid) {
        ask += kHex[c >> 4];
        ask += kHex[c & 15];
    }
    ask += "\r\n";
    if (!SendAll(fd, ask, deadline)) return false;
    const std::optional<std::string> reply = ReceiveLine(fd, deadline);
    if (!reply || !reply->starts_with("OK ")) return false;
    return SendAll(fd, "BEGIN\r\n" + BusHelloMessage(), deadline);
}

int ConnectUnix(const sockaddr_un& address, socklen_t size) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) return fd;
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

// One unix address: absent when it cannot be connected to, so that the next one is tried.
BusProbe ProbeUnix(std::string_view params, Clock::time_point deadline) {
    const auto address = UnixSocketAddress(params);
    if (!address) return {BusAnswer::absent, "no session bus"};
    const int fd = ConnectUnix(address->first, address->second);
    if (fd >= 0) {
        BusProbe probe = Handshake(fd, deadline);
        ::close(fd);
        return probe;
    }
    if (errno == EAGAIN)  // a full backlog: a listener that does not accept
        return {BusAnswer::silent, "the session bus does not answer"};
    if (errno == ENOENT) return {BusAnswer::absent, "no session bus"};
    return {BusAnswer::absent, std::string("no session bus: ") + std::strerror(errno)};
}

// The unix addresses of the session bus as libdbus finds them.
std::string_view SessionBusAddresses() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Without an address libdbus takes the socket that systemd and dbus-broker put in the
    // runtime folder, and starts no bus of its own.
    return address && *address ? address : "unix:runtime=yes";
}

}  // namespace

std::string BusHelloMessage() {
    // Little-endian method call, no flags, version 1, no body, serial 1, then the header
    // fields (code, signature, value), each at a multiple of 8.
    std::string m("l\1\0\1\0\0\0\0\1\0\0\0\0\0\0\0", 16);
    const auto field = [&m](char code, char type, std::string_view value) {
        m.resize((m.size() + 7) / 8 * 8, '\0');
        m += code;
        m += '\1';
        m += type;
        m += '\0';
        const auto size = static_cast<std::uint32_t>(value.size());
        for (int shift = 0; shift < 32; shift += 8) m += static_cast<char>((size >> shift) & 0xff);
        m += value;
        m += '\0';
    };
    field(1, 'o', "/org/freedesktop/DBus");
    field(6, 's', "org.freedesktop.DBus");
    field(2, 's', "org.freedesktop.DBus");
    field(3, 's', "Hello");
    const auto fields = static_cast<std::uint32_t>(m.size() - 16);
    for (int i = 0; i < 4; ++i) m[12 + i] = static_cast<char>((fields >> (8 * i)) & 0xff);
    m.resize((m.size() + 7) / 8 * 8, '\0');
    return m;
}

int ConnectSessionBus(int deadlineMilliseconds) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(deadlineMilliseconds);
    std::string_view addresses = SessionBusAddresses();
    while (!addresses.empty()) {
        const std::size_t semicolon = addresses.find(';');
        const std::string_view entry = addresses.substr(0, semicolon);
        addresses.remove_prefix(semicolon == std::string_view::npos ? addresses.size() : semicolon + 1);
        if (!entry.starts_with("unix:")) continue;
        const auto address = UnixSocketAddress(entry.substr(5));
        if (!address) continue;
        const int fd = ConnectUnix(address->first, address->second);
        if (fd < 0) continue;
        if (Authenticate(fd, deadline)) return fd;
        ::close(fd);
        return -1;  // the bus that took the connection is the one libdbus would use
    }
    return -1;
}

BusProbe ProbeBusAddress(std::string_view addresses, int deadlineMilliseconds) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(deadlineMilliseconds);
    BusProbe last{BusAnswer::absent, "no session bus"};
    while (!addresses.empty()) {
        const std::size_t semicolon = addresses.find(';');
        const std::string_view address = addresses.substr(0, semicolon);
        addresses.remove_prefix(semicolon == std::string_view::npos ? addresses.size() : semicolon + 1);
        const std::size_t colon = address.find(':');
        if (address.empty() || colon == std::string_view::npos) continue;
        if (address.substr(0, colon) != "unix") return {BusAnswer::unknown, {}};
        last = ProbeUnix(address.substr(colon + 1), deadline);
        if (last.answer != BusAnswer::absent) return last;
    }
    return last;
}

BusProbe ProbeSessionBus(int deadlineMilliseconds) {
    return ProbeBusAddress(SessionBusAddresses(), deadlineMilliseconds);
}
