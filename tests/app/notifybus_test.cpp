// Whether a session bus answers, against sockets of the test's own.
#include "app/terminal/notifybus.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/testenv.h"

namespace {

// A listening socket (a path, or an abstract name after "@") and a child that treats the one
// peer it takes as told: answer (a line, as a bus does), close, babble (bytes and no line end),
// or none, which takes no peer at all.
class Peer {
public:
    // The socket is bound and listening before the fork, so a probe can connect as soon as the
    // constructor returns. The kernel completes a connection from the backlog without an accept,
    // which is why mode "none" looks like a bus that took the call and says nothing.
    Peer(const std::string& name, const std::string& mode) {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        // An abstract name starts with a zero byte in sun_path. The "@" is dropped, and the rest
        // is copied from index 1 behind the zero that the initializer left there.
        const bool abstract = name[0] == '@';
        std::memcpy(where.sun_path + (abstract ? 1 : 0), name.data() + (abstract ? 1 : 0),
                    name.size() - (abstract ? 1 : 0));
        // Each byte within the size counts in an abstract name, so no terminator may be included:
        // "@ab" gives the offset plus 3, the path "/ab" the offset plus 4 with its terminator.
        const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 0 : 1));
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&where), size), 0) << std::strerror(errno);
        EXPECT_EQ(::listen(m_listener, 4), 0);
        if (mode == "none")
            return;
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        const int peer = ::accept(m_listener, nullptr, nullptr);
        char asked[64];
        // The answer waits until the peer has sent something. The line is 17 letters and spaces
        // with CR and LF, so 19 bytes.
        if (mode == "answer" && ::read(peer, asked, sizeof asked) > 0)
            (void)!::write(peer, "REJECTED EXTERNAL\r\n", 19);
        // The pause holds the connection open after the junk, so the probe meets a missing line
        // end and not a closed connection. Only the destructor's SIGKILL ends this child.
        if (mode == "babble") {
            const std::string junk(4096, 'j');
            (void)!::write(peer, junk.data(), junk.size());
            ::pause();
        }
        ::_exit(0);
    }
    // The guard matters: in mode "none" m_pid is still -1, and kill with -1 would signal every
    // process the user may signal.
    ~Peer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_listener);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

private:
    int m_listener = -1;
    pid_t m_pid = -1;
};

TEST(SessionBusProbe, TriesEachUnixAddressAndWantsAnAnswer) {
    ScopedTempDir dir;
    // A comma in the folder's name is written %2c in an address.
    const std::string folder = dir.file("a,b");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Abstract names lie outside the temporary folder, so the process id keeps parallel runs
    // apart.
    const std::string abstract = "@yorvel-probe-" + std::to_string(::getpid());
    struct Case {
        const char* name;
        std::string peerName, mode, address;
        BusAnswer answer;
        const char* why;
    };
    const Case cases[] = {
        {"answers", folder + "/bus", "answer", "unix:path=" + dir.file("a%2cb") + "/bus,guid=1", BusAnswer::answers, ""},
        {"abstract", abstract, "answer", "unix:abstract=" + abstract.substr(1), BusAnswer::answers, ""},
        {"the second of two", folder + "/bus", "answer",
         "unix:path=" + dir.file("missing") + ";unix:path=" + dir.file("a%2cb") + "/bus", BusAnswer::answers, ""},
        {"nothing there", folder + "/bus", "answer", "unix:path=" + dir.file("missing"), BusAnswer::absent,
         "no session bus"},
        {"a listening form only", folder + "/bus", "answer", "unix:tmpdir=/tmp", BusAnswer::absent, "no session bus"},
        {"another transport", folder + "/bus", "answer", "tcp:host=localhost,port=1", BusAnswer::unknown, ""},
        {"never takes the peer", folder + "/bus", "none", "unix:path=" + dir.file("a%2cb") + "/bus",
         BusAnswer::silent, "the session bus does not answer"},
        {"closes at once", folder + "/bus", "close", "unix:path=" + dir.file("a%2cb") + "/bus", BusAnswer::absent,
         "no session bus: it closed the connection"},
        {"no line end", folder + "/bus", "babble", "unix:path=" + dir.file("a%2cb") + "/bus", BusAnswer::absent,
         "no session bus: it does not speak D-Bus"},
    };
    // A socket's file outlives the socket, and bind fails on a path that exists; hence the unlink
    // before each new Peer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink((folder + "/bus").c_str());
        Peer peer(c.peerName, c.mode);
        const BusProbe probe = ProbeBusAddress(c.address, 200);
        EXPECT_EQ(probe.answer, c.answer);
        EXPECT_EQ(probe.why, c.why);
    }
}

}  // namespace
