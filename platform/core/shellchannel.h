#pragma once

#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The channel through which the desktop, a script or a second instance asks the running
// program to open or print a file: a per-user local stream socket, one conversation per
// connection.
//
// Every step is one frame: a 4-byte little-endian length N (1 to kShellMaxFrame), then N
// bytes, the first of which names the step.
//
//   client                                  server
//   'I' service NUL topic          ->       'A' service NUL topic   (only when both match;
//                                                                    otherwise it hangs up)
//   'E' command text [NUL NAME=VALUE]...  ->  'A' 0x01              (at once, before the
//                                                                    command runs; 0x00 when
//                                                                    the program cannot take
//                                                                    it, its queue being full)
//   'T'                            ->       'T'                     (then it hangs up)
//
// Service and topic are compared without regard to letter case; the topic is "system".
// What follows a NUL in an execute is not part of the command: pairs, each after a NUL, with
// what the sender's launcher gave it for bringing a window to the front (XDG_ACTIVATION_TOKEN,
// DESKTOP_STARTUP_ID). A sender without them sends the command alone, and a server that
// knows none of them reads the command alone.
// Anything else, a frame longer than kShellMaxFrame, a frame that keeps the server waiting
// past its deadline or a conversation that outlasts the server's deadline ends the connection
// without an answer.

// An execute holds a command of any path the system takes (see kShellCommandLimit) and its
// pairs.
inline constexpr std::size_t kShellMaxFrame = 4 * PATH_MAX;
// Execute steps one conversation may hold; the next one ends it unanswered.
inline constexpr std::size_t kShellMaxCommands = 16;
inline constexpr const char* kShellTopic = "system";
inline constexpr int kShellClientTimeoutMs = 5000;

enum ShellStep : char {
    kShellInitiate = 'I',
    kShellAck = 'A',
    kShellExecute = 'E',
    kShellTerminate = 'T',
};

// The socket of the program named exeName: $XDG_RUNTIME_DIR/exeName when that is an absolute
// path, else /tmp/exeName-UID/exeName in a folder made 0700 for this user. Nullopt when the
// fallback folder is not a private folder of this user or the path does not fit a socket
// address.
std::optional<std::string> ShellChannelPath(const std::string& exeName);

// One frame: length, step, body.
std::string EncodeShellFrame(ShellStep step, std::string_view body = {});

// What a launcher gives the program it starts so that its window may come to the front when a
// desktop prevents focus stealing: an xdg-activation token (Wayland) or a startup
// notification id (X11). Either may be empty.
struct ShellActivation {
    std::string xdgActivationToken;
    std::string startupId;
    bool operator==(const ShellActivation&) const = default;
};
// The longest token or id taken; each is printable ASCII without blanks.
inline constexpr std::size_t kShellMaxActivation = 512;
// XDG_ACTIVATION_TOKEN and DESKTOP_STARTUP_ID of this process, as far as they are valid.
ShellActivation ShellActivationFromEnvironment();

// An execute's body: the command text, then the activation's pairs.
std::string EncodeShellExecute(std::string_view command, const ShellActivation& activation);
struct ShellRequest {
    std::string command;
    ShellActivation activation;
};
// Pairs of unknown names and values that are not valid are left out.
ShellRequest DecodeShellExecute(std::string_view body);

enum class ShellFrameStatus { kNeedMore, kFrame, kMalformed };

struct ShellFrame {
    ShellStep step = kShellTerminate;
    std::string body;
};

// Takes the first frame off the front of buffer. kMalformed for a length of 0 or above
// kShellMaxFrame: the caller then hangs up without reading further.
ShellFrameStatus TakeShellFrame(std::string& buffer, ShellFrame& frame);

// Owns the socket path for a server. The lock file beside the socket decides between
// instances starting at the same moment; a socket file that still answers is never removed,
// and one is removed only after connecting to it failed.
struct ShellListenResult {
    int listenFd = -1;  // non-blocking, close-on-exec; -1 when not listening
    int lockFd = -1;    // held for as long as the server listens
    bool taken = false; // another live instance owns the path
    std::uint64_t device = 0, inode = 0;  // of the socket file we bound
};
ShellListenResult ShellListen(const std::string& path);
// The lock beside path taken for this process (the descriptor, close-on-exec; closing it lets
// go), or -1: held says whether another live process holds it.
int ShellTakeLock(const std::string& path, bool& held);
// Closes both descriptors and removes the socket file when it is still the one we bound.
void ShellUnlisten(ShellListenResult& listening, const std::string& path);
// True while a live instance holds the lock beside the socket: it is listening, or about to.
bool ShellChannelHeld(const std::string& path);

// True when the peer of a connected local socket runs as this user (SO_PEERCRED).
bool ShellPeerIsSameUser(int fd);

enum class ShellSendResult {
    kAcknowledged,  // the program took the command
    kRefused,       // it answered with a negative acknowledgement
    kNoServer,      // nothing listens on the path
    kNoAnswer,      // the conversation broke off or timed out
};

// The client: connects, initiates with service and the topic "system", executes command
// (with the activation's pairs), reads the acknowledgement, terminates. The conversation is
// bounded by timeoutMs.
ShellSendResult ShellSendCommand(const std::string& path, const std::string& service,
                                 const std::string& command, int timeoutMs = kShellClientTimeoutMs,
                                 const ShellActivation& activation = {});
// The same, over by deadline; whileWaiting is called at least every 100 ms of any wait.
ShellSendResult ShellSendRequest(const std::string& path, const std::string& service, const ShellRequest& request,
                                 std::chrono::steady_clock::time_point deadline,
                                 const std::function<void()>& whileWaiting = {});

// The line that tells a user why a send did not get through (nothing for kAcknowledged):
// "EXE: the running EXE refused the command" and the like, path naming the socket.
std::string ShellSendFailureText(ShellSendResult result, const std::string& exeName, const std::string& path);
