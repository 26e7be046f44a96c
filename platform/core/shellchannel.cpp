/*
 * Holds both ends of a local request channel: the server side claims a socket path and gives it up
 * again, the client side sends one command over it and reports how that went. Frames are built and
 * taken apart by functions that touch no descriptor, so either side can use them. ShellChannelPath
 * yields the path that the listening, locking and sending calls take. ShellSendRequest drives one
 * conversation through a ClientSocket, whose single deadline bounds the waits of all its steps
 * together. What processes share is the socket file and the lock file beside it.
 */
#include "platform/core/shellchannel.h"

#include <algorithm>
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

// The path must leave room for a closing NUL, which the memset supplies since the memcpy copies
// none: with the 108 bytes sun_path has on Linux, 107 characters fit and 108 are refused.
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
    // lstat does not follow a link, so a symbolic link under this name fails the directory test
    // even when it points to a folder of this user.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A folder of ours that is too open is narrowed: mode 0755 leaves 055 under the mask, so chmod
    // must succeed for the folder to be used.
    return (st.st_mode & 077) == 0 || ::chmod(dir.c_str(), 0700) == 0;
}

void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    // Callers read -1 as "not open", and a second call on the same variable does nothing.
    fd = -1;
}

std::string LockPath(const std::string& path) { return path + ".lock"; }

// The client's side of its socket, which never blocks: every wait is a poll that ends by the
// deadline and is cut into slices, between which the caller's whileWaiting runs.
class ClientSocket {
public:
    ClientSocket(int fd, Clock::time_point deadline, const std::function<void()>& whileWaiting)
        : m_fd(fd), m_deadline(deadline), m_whileWaiting(whileWaiting) {}

    // False once the deadline has passed or the socket failed.
    bool Wait(short events) {
        for (;;) {
            // The cast drops fractions, so less than one whole millisecond left already counts as
            // over.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{m_fd, events, 0};
            // With 250 ms left and nothing happening, the polls last about 100, 100 and 50 ms. A
            // hang-up or socket error also makes poll return above 0; the send or recv that
            // follows then finds out.
            const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), kSliceMs)));
            if (ready > 0)
                return true;
            // A signal only cuts the slice short: the time left is worked out anew, so
            // interruptions never extend the deadline.
            if (ready < 0 && errno != EINTR)
                return false;
            if (m_whileWaiting)
                m_whileWaiting();
        }
    }

    bool SendAll(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // Without MSG_NOSIGNAL, a server that hung up would end this process with SIGPIPE
            // instead of giving an error here.
            const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Wait(POLLOUT))
                continue;
            return false;
        }
        return true;
    }

    // The next frame, or nullopt on a hang-up, a malformed frame or the deadline.
    std::optional<ShellFrame> ReceiveFrame() {
        ShellFrame frame;
        for (;;) {
            // The buffer is tried before the socket is read, because one recv may bring more than
            // one frame; what follows the first stays in m_buffer for the next call.
            switch (TakeShellFrame(m_buffer, frame)) {
            case ShellFrameStatus::kFrame:
                return frame;
            case ShellFrameStatus::kMalformed:
                return std::nullopt;
            case ShellFrameStatus::kNeedMore:
                break;
            }
            if (!Wait(POLLIN))
                return std::nullopt;
            char chunk[1024];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            // Zero means the peer closed its end; a frame begun but not completed is lost with it.
            if (n <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    static constexpr std::int64_t kSliceMs = 100;
    int m_fd;
    Clock::time_point m_deadline;
    // A reference, not a copy: the function must outlive this object. In ShellSendRequest it is a
    // parameter, so it does.
    const std::function<void()>& m_whileWaiting;
    std::string m_buffer;
};

// A token or id as launchers make them; anything else is not passed on.
bool IsActivationValue(std::string_view value) {
    if (value.empty() || value.size() > kShellMaxActivation)
        return false;
    // Accepts 0x21 to 0x7E. That excludes NUL, which separates the pairs of an execute; '=' may
    // occur, as decoding splits at the first one. Bytes from 0x80 up fail whether char is signed
    // or not.
    return std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

constexpr std::string_view kXdgActivationToken = "XDG_ACTIVATION_TOKEN";
constexpr std::string_view kDesktopStartupId = "DESKTOP_STARTUP_ID";

std::string ValidOrEmpty(const char* value) {
    return value && IsActivationValue(value) ? std::string(value) : std::string();
}

}  // namespace

std::optional<std::string> ShellChannelPath(const std::string& exeName) {
    // A slash would let the name lead out of the folder chosen below.
    if (exeName.empty() || exeName.find('/') != std::string::npos)
        return std::nullopt;
    std::string dir;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        dir = runtime;
    } else {
        // For the name "app" and user 1000 the folder is /tmp/app-1000 and the socket
        // /tmp/app-1000/app.
        dir = "/tmp/" + exeName + "-" + std::to_string(::geteuid());
        if (!PrivateFolder(dir))
            return std::nullopt;
    }
    std::string path = dir + "/" + exeName;
    // Filled only to learn whether the path fits; the address itself is dropped.
    sockaddr_un address;
    if (!FillAddress(path, address))
        return std::nullopt;
    return path;
}

std::string EncodeShellFrame(ShellStep step, std::string_view body) {
    // The length counts the step byte but not its own four bytes: body "ab" gives 3, and the frame
    // is 03 00 00 00, the step, 'a', 'b'. TakeShellFrame refuses lengths above kShellMaxFrame, so
    // a body may have at most kShellMaxFrame - 1 bytes.
    const auto length = static_cast<std::uint32_t>(body.size() + 1);
    std::string frame;
    frame.reserve(4 + length);
    for (int shift = 0; shift < 32; shift += 8)
        frame.push_back(static_cast<char>((length >> shift) & 0xFF));
    frame.push_back(static_cast<char>(step));
    frame.append(body);
    return frame;
}

ShellActivation ShellActivationFromEnvironment() {
    ShellActivation activation;
    // getenv needs a NUL-terminated name; data() gives one here because the view covers a whole
    // string literal.
    activation.xdgActivationToken = ValidOrEmpty(std::getenv(kXdgActivationToken.data()));
    activation.startupId = ValidOrEmpty(std::getenv(kDesktopStartupId.data()));
    return activation;
}

// The command must hold no NUL, since DecodeShellExecute ends it at the first one.
std::string EncodeShellExecute(std::string_view command, const ShellActivation& activation) {
    std::string body(command);
    const std::pair<std::string_view, const std::string&> pairs[] = {
        {kXdgActivationToken, activation.xdgActivationToken},
        {kDesktopStartupId, activation.startupId},
    };
    for (const auto& [name, value] : pairs) {
        if (!IsActivationValue(value))
            continue;
        body.push_back('\0');
        body += name;
        body.push_back('=');
        body += value;
    }
    return body;
}

ShellRequest DecodeShellExecute(std::string_view body) {
    ShellRequest request;
    std::size_t end = body.find('\0');
    request.command.assign(body.substr(0, end));
    while (end != std::string_view::npos) {
        const std::size_t begin = end + 1;
        // Moved on before any continue, so a pair that is skipped cannot hold up the loop. For
        // "open a", NUL, "DESKTOP_STARTUP_ID=x", end is first 6, begin 7, and the search finds no
        // further NUL: the pair runs to the end of the body and is the last. A NUL at the very end
        // gives an empty pair, which is skipped for want of '='.
        end = body.find('\0', begin);
        const std::string_view pair = body.substr(begin, end == std::string_view::npos ? end : end - begin);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos || !IsActivationValue(pair.substr(equals + 1)))
            continue;
        const std::string_view name = pair.substr(0, equals), value = pair.substr(equals + 1);
        // When a name comes twice, the later valid value wins.
        if (name == kXdgActivationToken)
            request.activation.xdgActivationToken = value;
        else if (name == kDesktopStartupId)
            request.activation.startupId = value;
    }
    return request;
}

ShellFrameStatus TakeShellFrame(std::string& buffer, ShellFrame& frame) {
    if (buffer.size() < 4)
        return ShellFrameStatus::kNeedMore;
    std::uint32_t length = 0;
    // The cast to unsigned char keeps a byte such as 0xFF from being sign-extended over the higher
    // bytes of the length.
    for (int i = 0; i < 4; ++i)
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i])) << (8 * i);
    // Tested before waiting for the rest, so an excessive length is refused without its body being
    // collected first.
    if (length == 0 || length > kShellMaxFrame)
        return ShellFrameStatus::kMalformed;
    if (buffer.size() - 4 < length)
        return ShellFrameStatus::kNeedMore;
    // The step is taken as it comes, known or not; the caller compares it. With length 3, the step
    // is byte 4, the body bytes 5 and 6, and 7 bytes leave the buffer. Until this point neither
    // buffer nor frame has been changed.
    frame.step = static_cast<ShellStep>(buffer[4]);
    frame.body.assign(buffer, 5, length - 1);
    buffer.erase(0, 4 + length);
    return ShellFrameStatus::kFrame;
}


int ShellTakeLock(const std::string& path, bool& held) {
    held = false;
    // The lock belongs to the open file, not to the file's existence: the kernel drops it when the
    // descriptor goes, also when the process dies, so a lock file left behind blocks nobody.
    int fd = ::open(LockPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before CloseFd, which may change errno. Another flock error gives -1 with held
        // false.
        held = errno == EWOULDBLOCK;
        CloseFd(fd);
    }
    return fd;
}

ShellListenResult ShellListen(const std::string& path) {
    ShellListenResult result;
    sockaddr_un address;
    if (!FillAddress(path, address))
        return result;

    // Two instances starting together would both find no live socket; the lock lets one
    // of them through.
    result.lockFd = ShellTakeLock(path, result.taken);
    if (result.lockFd < 0)
        return result;

    // The lock alone does not prove the path free: if the lock file was deleted, a listener may
    // live on while a new lock file is taken here. Connecting settles it.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        CloseFd(result.lockFd);
        return result;
    }
    // Refused with EAGAIN, it is a live one too busy to accept.
    const bool connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Saved before close can overwrite it. After a successful connect the value means nothing, but
    // then live is true already.
    const int connectError = errno;
    const bool live = connected || connectError == EAGAIN;
    ::close(probe);
    if (live) {
        result.taken = true;
        CloseFd(result.lockFd);
        return result;
    }
    struct stat st {};
    // Only a refused connection to a socket file leads to removal; a file of another kind stays,
    // and bind below then fails.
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
    // Device and inode identify the socket file just bound, for ShellUnlisten to recognise it
    // later.
    if (::stat(path.c_str(), &st) == 0) {
        result.device = st.st_dev;
        result.inode = st.st_ino;
    }
    return result;
}

void ShellUnlisten(ShellListenResult& listening, const std::string& path) {
    if (listening.listenFd >= 0) {
        struct stat st {};
        // The path may by now name a socket made by another instance; removing that would cut it
        // off from its clients.
        if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == listening.device &&
            st.st_ino == listening.inode)
            ::unlink(path.c_str());
    }
    CloseFd(listening.listenFd);
    // The lock goes last, so an instance waiting to start cannot take it while the old socket file
    // is still being removed.
    CloseFd(listening.lockFd);
}

bool ShellChannelHeld(const std::string& path) {
    // Opened without O_CREAT, so that asking leaves no lock file behind.
    const int fd = ::open(LockPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;  // never made: no instance has ever started here
    // A shared lock is refused while the owner's exclusive one stands; taken, it is let go of
    // with the descriptor.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool ShellPeerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
}

ShellSendResult ShellSendCommand(const std::string& path, const std::string& service,
                                 const std::string& command, int timeoutMs, const ShellActivation& activation) {
    // The timeout becomes one fixed point in time, shared by the whole conversation rather than
    // renewed at each step.
    return ShellSendRequest(path, service, ShellRequest{command, activation},
                            Clock::now() + std::chrono::milliseconds(timeoutMs));
}

ShellSendResult ShellSendRequest(const std::string& path, const std::string& service, const ShellRequest& request,
                                 Clock::time_point deadline, const std::function<void()>& whileWaiting) {
    sockaddr_un address;
    if (!FillAddress(path, address))
        return ShellSendResult::kNoServer;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return ShellSendResult::kNoServer;
    // Closes the socket on each return below; ClientSocket uses the descriptor but does not own
    // it.
    struct Closer {
        int& fd;
        ~Closer() { CloseFd(fd); }
    } closer{fd};
    // A local connect does not wait: it is made at once, or refused with EAGAIN by a program
    // too busy to accept, whose queue of connections is full.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno == EAGAIN ? ShellSendResult::kNoAnswer : ShellSendResult::kNoServer;
    // A socket another user put there (possible only in a shared fallback) is not ours.
    if (!ShellPeerIsSameUser(fd))
        return ShellSendResult::kNoServer;

    ClientSocket socket(fd, deadline, whileWaiting);
    std::string names = service;
    names.push_back('\0');
    names += kShellTopic;
    if (!socket.SendAll(EncodeShellFrame(kShellInitiate, names)))
        return ShellSendResult::kNoAnswer;
    auto answer = socket.ReceiveFrame();
    if (!answer || answer->step != kShellAck)
        return ShellSendResult::kNoAnswer;

    // From here on, kNoAnswer leaves open whether the program took the command, so sending it
    // again may run it twice.
    if (!socket.SendAll(EncodeShellFrame(kShellExecute, EncodeShellExecute(request.command, request.activation))))
        return ShellSendResult::kNoAnswer;
    answer = socket.ReceiveFrame();
    if (!answer || answer->step != kShellAck || answer->body.size() != 1)
        return ShellSendResult::kNoAnswer;
    // The value 1 is a yes and any other byte a refusal; an answer of another length was already
    // counted as none.
    const bool positive = answer->body[0] == 1;

    // The outcome is settled by now, so a failed goodbye does not change it, though waiting for
    // the reply may still last until the deadline.
    if (socket.SendAll(EncodeShellFrame(kShellTerminate)))
        socket.ReceiveFrame();
    return positive ? ShellSendResult::kAcknowledged : ShellSendResult::kRefused;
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
