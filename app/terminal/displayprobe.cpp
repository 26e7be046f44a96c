/*
 * Decides whether a window could open by making a trial connection and closing it at once.
 * Settings that name a platform or hand over a connection are taken at their word; after them the
 * Wayland socket is tried, then the X11 display, and the first that answers settles it. Both
 * probes only turn a variable's text into an address; the connecting is shared, with one function
 * for local sockets and one for TCP.
 */
#include "app/terminal/displayprobe.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/terminal/descriptor.h"

namespace {

// A TCP display (X forwarding over ssh, "localhost:10") that does not answer within this
// long counts as unreachable.
constexpr int kConnectTimeoutMs = 2000;

// abstractName: Linux's abstract namespace, where X servers also listen.
bool ConnectUnix(std::string_view path, bool abstractName) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts all zero, so skipping one byte leaves the leading null that marks an
    // abstract name.
    const std::size_t offset = abstractName ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    Descriptor s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.get() < 0) return false;
    // A path counts its closing null; an abstract name must not, as every byte counted belongs to
    // the name. For the 17 characters of /tmp/.X11-unix/X0 both come to 20 on Linux: 2 + 0 + 17 +
    // 1 and 2 + 1 + 17 + 0.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                               (abstractName ? 0 : 1));
    int rc;
    do rc = ::connect(s.get(), reinterpret_cast<const sockaddr*>(&address), length);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool ConnectTcp(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    // One deadline for all the addresses a name has, not one each.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    bool reached = false;
    for (addrinfo* a = found; a && !reached; a = a->ai_next) {
        // If the first address used up 1500 ms, the next gets the 500 ms left.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // Non-blocking, so that connect returns at once and poll can bound the wait.
        Descriptor s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
        if (s.get() < 0) continue;
        if (::connect(s.get(), a->ai_addr, a->ai_addrlen) == 0) {
            reached = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{s.get(), POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof error;
            // A refused connection makes the socket ready too, so SO_ERROR must confirm it; a
            // timeout gives 0 from poll and counts as unreachable.
            reached = ::poll(&p, 1, static_cast<int>(left.count())) == 1 &&
                      ::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
    }
    ::freeaddrinfo(found);
    return reached;
}

bool IsSet(const char* value) { return value && *value; }

}  // namespace

bool IsWaylandReachable(const char* waylandDisplay, const char* runtimeDir) {
    if (!IsSet(waylandDisplay)) return false;
    std::string path = waylandDisplay;
    if (path.front() != '/') {
        if (!IsSet(runtimeDir)) return false;
        path = std::string(runtimeDir) + "/" + path;
    }
    return ConnectUnix(path, false);
}

bool IsX11Reachable(const char* display) {
    if (!IsSet(display)) return false;
    const std::string_view text = display;
    // The last colon, as the host may hold colons itself.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view host = text.substr(0, colon);
    // Here the colon and the number belong to the socket's file name, so the whole text is the
    // path.
    if (!host.empty() && host.front() == '/') return ConnectUnix(text, false);

    std::string_view number = text.substr(colon + 1);
    // The screen after the dot plays no part in the address: 10.0 gives 10, and so port 6010
    // below.
    number = number.substr(0, number.find('.'));
    // At most five digits, which atoi can turn into an int without overflow.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos ||
        number.size() > 5)
        return false;
    const int n = std::atoi(std::string(number).c_str());
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::string(number);
        return ConnectUnix(path, false) || ConnectUnix(path, true);
    }
    return ConnectTcp(std::string(host), 6000 + n);
}

bool IsDisplayReachable(const std::vector<std::string>& windowArgs) {
    if (IsSet(std::getenv("QT_QPA_PLATFORM"))) return true;
    for (const std::string& arg : windowArgs)
        if (arg == "-platform" || arg.starts_with("-platform=")) return true;
    if (IsSet(std::getenv("WAYLAND_SOCKET"))) return true;  // a connection handed over
    return IsWaylandReachable(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR")) ||
           IsX11Reachable(std::getenv("DISPLAY"));
}
