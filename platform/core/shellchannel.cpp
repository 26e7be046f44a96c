#include "platform/core/shellchannel.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>


namespace {

using Clock = std::chrono::steady_clock;

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// A folder of our own that nobody else can enter; made when missing.
bool PrivateFolder(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(dir.c_str(), 0700) == 0;
}

void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The next frame from a blocking client socket, or nullopt on a hang-up, a malformed frame or
// the deadline.
std::optional<ShellFrame> ReceiveFrame(int fd, std::string& buffer, Clock::time_point deadline) {
    ShellFrame frame;
    for (;;) {
        switch (TakeShellFrame(buffer, frame)) {
        case ShellFrameStatus::kFrame:
            return frame;
        case ShellFrameStatus::kMalformed:
            return std::nullopt;
        case ShellFrameStatus::kNeedMore:
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char chunk[1024];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace

std::optional<std::string> ShellChannelPath(const std::string& exeName) {
    if (exeName.empty() || exeName.find('/') != std::string::npos)
        return std::nullopt;
    std::string dir;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        dir = runtime;
    } else {
        dir = "/tmp/" + exeName + "-" + std::to_string(::geteuid());
        if (!PrivateFolder(dir))
            return std::nullopt;
    }
    std::string path = dir + "/" + exeName;
    sockaddr_un address;
    if (!FillAddress(path, address))
        return std::nullopt;
    return path;
}

std::string EncodeShellFrame(ShellStep step, std::string_view body) {
    const auto length = static_cast<std::uint32_t>(body.size() + 1);
    std::string frame;
    frame.reserve(4 + length);
    for (int shift = 0; shift < 32; shift += 8)
        frame.push_back(static_cast<char>((length >> shift) & 0xFF));
    frame.push_back(static_cast<char>(step));
    frame.append(body);
    return frame;
}

ShellFrameStatus TakeShellFrame(std::string& buffer, ShellFrame& frame) {
    if (buffer.size() < 4)
        return ShellFrameStatus::kNeedMore;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i])) << (8 * i);
    if (length == 0 || length > kShellMaxFrame)
        return ShellFrameStatus::kMalformed;
    if (buffer.size() - 4 < length)
        return ShellFrameStatus::kNeedMore;
    frame.step = static_cast<ShellStep>(buffer[4]);
    frame.body.assign(buffer, 5, length - 1);
    buffer.erase(0, 4 + length);
    return ShellFrameStatus::kFrame;
}


ShellListenResult ShellListen(const std::string& path) {
    ShellListenResult result;
    sockaddr_un address;
    if (!FillAddress(path, address))
        return result;

    // Two instances starting together would both find no live socket; the lock lets one
    // of them through.
    const std::string lockPath = path + ".lock";
    result.lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (result.lockFd < 0)
        return result;
    if (::flock(result.lockFd, LOCK_EX | LOCK_NB) != 0) {
        result.taken = errno == EWOULDBLOCK;
        CloseFd(result.lockFd);
        return result;
    }

    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        CloseFd(result.lockFd);
        return result;
    }
    const bool live = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int connectError = errno;
    ::close(probe);
    if (live) {
        result.taken = true;
        CloseFd(result.lockFd);
        return result;
    }
    struct stat st {};
    if (connectError == ECONNREFUSED && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.c_str());  // left by an instance that died

    result.listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (result.listenFd < 0 ||
        ::bind(result.listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(result.listenFd, 8) != 0) {
        CloseFd(result.listenFd);
        CloseFd(result.lockFd);
        return result;
    }
    if (::stat(path.c_str(), &st) == 0) {
        result.device = st.st_dev;
        result.inode = st.st_ino;
    }
    return result;
}

void ShellUnlisten(ShellListenResult& listening, const std::string& path) {
    if (listening.listenFd >= 0) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == listening.device &&
            st.st_ino == listening.inode)
            ::unlink(path.c_str());
    }
    CloseFd(listening.listenFd);
    CloseFd(listening.lockFd);
}

bool ShellPeerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
}

ShellSendResult ShellSendCommand(const std::string& path, const std::string& service,
                                 const std::string& command, int timeoutMs) {
    sockaddr_un address;
    if (!FillAddress(path, address))
        return ShellSendResult::kNoServer;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return ShellSendResult::kNoServer;
    struct Closer {
        int& fd;
        ~Closer() { CloseFd(fd); }
    } closer{fd};
    // Set before connecting: a program that hangs with its queue full would otherwise keep
    // connect waiting for ever.
    const timeval sendTimeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    // A socket another user put there (possible only in a shared fallback) is not ours.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !ShellPeerIsSameUser(fd))
        return ShellSendResult::kNoServer;

    const auto timeout = std::chrono::milliseconds(timeoutMs);
    std::string buffer;
    std::string names = service;
    names.push_back('\0');
    names += kShellTopic;
    if (!SendAll(fd, EncodeShellFrame(kShellInitiate, names)))
        return ShellSendResult::kNoAnswer;
    auto answer = ReceiveFrame(fd, buffer, Clock::now() + timeout);
    if (!answer || answer->step != kShellAck)
        return ShellSendResult::kNoAnswer;

    if (!SendAll(fd, EncodeShellFrame(kShellExecute, command)))
        return ShellSendResult::kNoAnswer;
    answer = ReceiveFrame(fd, buffer, Clock::now() + timeout);
    if (!answer || answer->step != kShellAck || answer->body.size() != 1)
        return ShellSendResult::kNoAnswer;
    const bool positive = answer->body[0] == 1;

    if (SendAll(fd, EncodeShellFrame(kShellTerminate)))
        ReceiveFrame(fd, buffer, Clock::now() + timeout);
    return positive ? ShellSendResult::kAcknowledged : ShellSendResult::kRefused;
}

ShellSendResult ShellSendCommandToWinner(const std::string& path, const std::string& service,
                                         const std::string& command, int waitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const ShellSendResult result = ShellSendCommand(path, service, command);
        if (result != ShellSendResult::kNoServer || Clock::now() >= deadline)
            return result;
        ::usleep(20 * 1000);
    }
}

std::string ShellSendFailureText(ShellSendResult result, const std::string& exe, const std::string& path) {
    switch (result) {
    case ShellSendResult::kAcknowledged:
        break;
    case ShellSendResult::kRefused:
        return exe + ": the running " + exe + " refused the command";
    case ShellSendResult::kNoServer:
        return exe + ": no running " + exe + " answers on " + path;
    case ShellSendResult::kNoAnswer:
        return exe + ": the running " + exe + " did not acknowledge the command";
    }
    return {};
}
