// One open request from the client to a server answering with the real conversation: what a
// script or a second instance waits for beyond the program's own handling.
#include <cstdlib>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "platform/core/shellchannel.h"
#include "platform/core/shellconversation.h"

namespace {

// Answers one connection at a time on its own thread until a byte arrives on stopFd. That
// descriptor is looked at only between connections, so a client has to hang up, or its
// conversation close, before a stop is noticed.
void Serve(int listenFd, int stopFd) {
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // A new conversation for each connection, kept across its chunks: a stream socket may
        // split a frame over several reads, and nothing may carry over to the next client.
        CShellConversation conversation("yorvel32");
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            // The reply goes out before the close flag is tested, so a closing conversation still
            // gets its last answer through. MSG_NOSIGNAL turns a vanished client into a failed
            // send, where SIGPIPE would end the process.
            const auto out = conversation.Receive({chunk, static_cast<std::size_t>(n)});
            ::send(fd, out.reply.data(), out.reply.size(), MSG_NOSIGNAL);
            if (out.close)
                break;
        }
        ::close(fd);
    }
}

void BM_SendOpenRequest(benchmark::State& state) {
    // A writable array, since mkdtemp puts the chosen name over the X's in place.
    char dir[] = "/tmp/yorvel-bench-XXXXXX";
    if (!::mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dir) + "/yorvel32";
    ShellListenResult listening = ShellListen(path);
    int stop[2];
    if (listening.listenFd < 0 || ::pipe(stop) != 0) {
        state.SkipWithError("cannot listen");
        return;
    }
    // Started only once the socket is listening and the pipe exists, so both descriptors are ready
    // for the first poll.
    std::thread server(Serve, listening.listenFd, stop[0]);
    for (auto _ : state) {
        if (ShellSendCommand(path, "yorvel32", "[open(\"/home/a/events.evt\")]") != ShellSendResult::kAcknowledged)
            state.SkipWithError("not acknowledged");
    }
    (void)!::write(stop[1], "x", 1);
    // The join comes before the closes, because the thread may still be polling these descriptors
    // until it returns. The folder goes last, as rmdir removes only an empty one.
    server.join();
    ::close(stop[0]);
    ::close(stop[1]);
    ShellUnlisten(listening, path);
    ::unlink((path + ".lock").c_str());
    ::rmdir(dir);
}
BENCHMARK(BM_SendOpenRequest)->Unit(benchmark::kMicrosecond);

void BM_ConversationReceive(benchmark::State& state) {
    // The length 15 is 8 + 1 + 6, counting the embedded NUL; without it the string would end after
    // "yorvel32". All three frames reach the conversation in a single Receive, with no socket
    // involved.
    const std::string bytes = EncodeShellFrame(kShellInitiate, std::string("yorvel32\0system", 15)) +
                              EncodeShellFrame(kShellExecute, "[open(\"/home/a/events.evt\")]") +
                              EncodeShellFrame(kShellTerminate);
    for (auto _ : state) {
        CShellConversation conversation("yorvel32");
        benchmark::DoNotOptimize(conversation.Receive(bytes));
    }
}
BENCHMARK(BM_ConversationReceive);

}  // namespace

BENCHMARK_MAIN();
