// Open requests on the shell channel, answered by the application on the live event loop:
// command texts sent by the real executable (yorvel32 --send) from a second process, peers
// that break the protocol, a modal moment, and the ownership of the socket between instances.
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/core/commandline.h"
#include "platform/core/shellchannel.h"
#include "platform/core/shellcommand.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/document.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/shellserver.h"
#include "platform/qt/view.h"
#include "platform/qt/winapp.h"
#include "tests/support/modaldriver.h"
#include "tests/support/processes.h"
#include "tests/support/shellstandin.h"
#include "tests/support/testenv.h"

namespace {

using namespace std::string_literals;

// What the documents were asked to open, in order. SetUp clears it once per test, so tests that
// loop over cases also clear it themselves.
std::vector<std::string> g_opened;
bool g_failOpen = false;

// Records the files it is asked to open instead of reading them.
class ShellDoc : public CDocument {
public:
    bool OnOpenDocument(const std::string& pathName) override {
        // Recorded before the result is decided, so a failing open shows up in g_opened as well.
        g_opened.push_back(pathName);
        return !g_failOpen;
    }
};

class ShellView : public CView {};

// Runs the event loop for a while, so queued work gets done.
void Settle(int milliseconds = 50) {
    // Runs for the whole time even when no event is pending, because work may be queued late, for
    // example by a peer's bytes still on their way.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until done() holds, for at most timeoutMs; what done() says then.
bool SettleUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more at the end, so a condition met during the last turn still counts.
    return done();
}

struct Sent {
    // Stays -1 when the process had to be killed after the time limit, and is also -1 when it
    // crashed, so it cannot be taken for a real exit code.
    int exitCode = -1;
    std::string out, err;
};

// yorvel32 --send TEXT in a second process, with this program's event loop running meanwhile.
Sent SendFromAnotherProcess(const std::string& text, const std::string& folder = {}) {
    QProcess process;
    process.setProgram(QStringLiteral(YORVEL32_EXE));
    if (!folder.empty())
        process.setWorkingDirectory(QString::fromStdString(folder));
    process.setArguments({QStringLiteral("--send"), QString::fromStdString(text)});
    // The server that answers the child lives on this very thread. Waiting with a blocking call
    // would leave the request unanswered, so a local event loop does the waiting.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that cannot be started emits no finished signal, only this one; without it the
    // loop would run until the 20 s limit.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    process.start();
    loop.exec();
    Sent sent;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return sent;
    }
    // The client is done once its command is acknowledged, which may be before the command is
    // carried out. These turns let the queued work happen before the caller looks at its effects.
    Settle();
    sent.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    sent.out = process.readAllStandardOutput().toStdString();
    sent.err = process.readAllStandardError().toStdString();
    return sent;
}

// A peer on a raw connection, for what the real client never sends.
class RawPeer {
public:
    explicit RawPeer(const std::string& path) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, and the copy below leaves the last byte alone, so the path is terminated
        // whatever its length.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        // The kernel completes a connect as soon as the listener's backlog takes it. True
        // therefore does not mean that the server has accepted the peer yet.
        connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawPeer() { ::close(m_fd); }

    // MSG_NOSIGNAL keeps a write to a server that has hung up from killing the test program with
    // SIGPIPE. MSG_DONTWAIT is needed as the server reads on this same thread: a send blocked on a
    // full buffer would wait for itself.
    void Send(const std::string& bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT); }

    // The event loop runs until the server hangs up or timeoutMs pass; meanwhile runs
    // between turns. True when it hung up.
    bool WaitForHangUp(int timeoutMs, const std::function<void()>& meanwhile = {}) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            // Gives the server its turn first, then looks for what it sent.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (meanwhile)
                meanwhile();
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            char chunk[256];
            // Bytes that came before the hang-up are delivered first, so received is complete when
            // recv gives 0. An error such as a reset counts as a hang-up too; EAGAIN and EINTR
            // only mean another round.
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0)
                received.append(chunk, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                return true;
        }
        return false;
    }

    // Waits for one byte, kept in received; what recv gave: 1, 0 at a hang-up, or -1.
    ssize_t ReceiveByte() {
        // Blocks without running the event loop, so it is only fit for a process other than the
        // server's, such as a forked child.
        char byte;
        const ssize_t n = ::recv(m_fd, &byte, 1, 0);
        if (n > 0)
            received += byte;
        return n;
    }

    bool connected = false;
    std::string received;

private:
    int m_fd = -1;
};

std::string Frame(ShellStep step, const std::string& body = {}) { return EncodeShellFrame(step, body); }
// The s suffix keeps the zero byte between service and topic: 8 + 1 + 6 = 15 bytes. As a plain
// literal the string would end after "yorvel32".
const std::string kInitiate = Frame(kShellInitiate, "yorvel32\0system"s);
const std::string kInitiateAck = Frame(kShellAck, "yorvel32\0system"s);

class ShellServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_opened.clear();
        g_failOpen = false;
    }
    // The application goes first, while the temporary home still exists; the turns after it let
    // deferred deletions and closing sockets finish.
    void TearDown() override { app.reset(); Settle(10); }

    // The application as the first instance runs it: one document, its window, the channel.
    void StartApp() {
        MakeApp();
        // Creates the document and its window before the channel opens, so a request always finds
        // a window to act on.
        app->OnFileNew();
        ASSERT_NE(app->m_pMainWnd, nullptr);
        app->EnableShellOpen();
        ASSERT_NE(app->GetShellServer(), nullptr);
    }
    // The application object with its one document type, before anything is started.
    void MakeApp() {
        app = std::make_unique<CWinApp>();
        app->InitNames();
        app->m_pszExeName = "yorvel32";  // the name the real executable looks for
        app->AddDocTemplate(CSingleDocTemplate::For<ShellDoc, CFrameWnd, ShellView>(1));
    }
    std::string SocketPath() const { return home.runtimeDir() + "/yorvel32"; }
    CDocument* Document() const { return app->GetDocTemplate()->GetDocument(); }

    ScopedUserHome home;
    // Declared after home, so it is destroyed before it.
    std::unique_ptr<CWinApp> app;
};

TEST_F(ShellServerTest, CommandTextsFromASecondProcess) {
    // What is left after the request: the window untouched, the file opened in a restored window,
    // no window at all, or a window restored without an open.
    enum Outcome { kNothing, kOpened, kEnded, kRaised };
    struct Case {
        const char* name;
        std::string text;
        Outcome outcome;
        std::vector<std::string> opened = {};
        bool modified = false;  // the document has unsaved changes when the request comes
        QMessageBox::StandardButton answer = QMessageBox::NoButton;  // to the save prompt
        bool failOpen = false;
    };
    // Three characters of "/x/" and PATH_MAX - 4 more make PATH_MAX - 1, which leaves room for the
    // terminating zero. With a PATH_MAX of 4096 that is 4095 characters.
    const std::string longest = "/x/" + std::string(PATH_MAX - 4, 'n');
    // The name alone is as long as the limit, so with "[open(" and the folder in front the closing
    // quote lies beyond it.
    const std::string tooLong(kShellCommandLimit, 'n');
    const Case cases[] = {
        {"open", "[open(\"/x/a.evt\")]", kOpened, {"/x/a.evt"}},
        {"open, a name with blanks", "[open(\"/x/a b.evt\")]", kOpened, {"/x/a b.evt"}},
        {"activate: the window comes forward, nothing is opened", "[activate()]", kRaised},
        {"print: opened, then the program ends", "[print(\"/x/b.evt\")]", kEnded, {"/x/b.evt"}},
        {"print to", "[printto(\"/x/c.evt\",\"Laser\",\"winspool\",\"LPT1:\")]", kEnded, {"/x/c.evt"}},
        {"print after the save prompt", "[print(\"/x/b.evt\")]", kEnded, {"/x/b.evt"}, true, QMessageBox::No},
        {"print with the save prompt cancelled: the window stays", "[print(\"/x/b.evt\")]", kNothing, {},
         true, QMessageBox::Cancel},
        {"print whose open fails: the window stays", "[print(\"/x/b.evt\")]", kNothing, {"/x/b.evt"}, false,
         QMessageBox::NoButton, true},
        {"print to without its parts", "[printto(\"/x/c.evt\")]", kNothing},
        {"open without the closing quote", "[open(\"/x/a.evt)]", kNothing},
        {"letter case counts", "[OPEN(\"/x/a.evt\")]", kNothing},
        {"garbage", "hello, world", kNothing},
        {"quotes and backslashes, escaped", R"([open("/x/a \"b\" \\ c\d.evt")])", kOpened, {R"(/x/a "b" \ c\d.evt)"}},
        {"the longest path there is", "[open(\"" + longest + "\")]", kOpened, {longest}},
        {"the closing quote past the length a text may have", "[open(\"/x/" + tooLong + "\")]", kNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new application for each row, since the print rows end the previous one.
        StartApp();
        CFrameWnd* frame = app->m_pMainWnd;
        // Becomes null if the frame is deleted, so the check for an ended program can tell a
        // deleted window from a hidden one without touching a dangling pointer.
        QPointer<CFrameWnd> watch = frame;
        // Starting minimized makes the outcomes distinguishable: a request that is carried out
        // restores the window, one that is ignored leaves it minimized.
        frame->showMinimized();
        Document()->SetModifiedFlag(c.modified);
        g_opened.clear();
        g_failOpen = c.failOpen;
        ModalDriver driver;
        if (c.answer != QMessageBox::NoButton)
            driver.Answer(c.answer);

        const Sent sent = SendFromAnotherProcess(c.text);
        EXPECT_EQ(sent.exitCode, 0) << sent.err;
        // The same answer is expected for garbage and for cancelled prints: it confirms that the
        // text was taken in, not that it did anything.
        EXPECT_EQ(sent.out, "acknowledged\n");
        EXPECT_TRUE(driver.finished());
        EXPECT_EQ(g_opened, c.opened);
        switch (c.outcome) {
        case kNothing:
            EXPECT_EQ(app->m_pMainWnd, frame);
            EXPECT_TRUE(frame->isMinimized()) << "left as it was";
            break;
        case kOpened:
            EXPECT_EQ(app->m_pMainWnd, frame);
            EXPECT_TRUE(frame->isVisible());
            EXPECT_FALSE(frame->isMinimized()) << "restored";
            EXPECT_EQ(Document()->GetPathName(), c.opened.back());
            break;
        case kRaised:
            EXPECT_EQ(app->m_pMainWnd, frame);
            EXPECT_TRUE(frame->isVisible());
            EXPECT_FALSE(frame->isMinimized()) << "restored";
            break;
        case kEnded:
            EXPECT_EQ(app->m_pMainWnd, nullptr) << "closing the document ends the program";
            EXPECT_EQ(Document(), nullptr);
            EXPECT_TRUE(!watch || !watch->isVisible());
            break;
        }
        // Destroyed here because the assignment in MakeApp would build the next application while
        // the old one still exists.
        app.reset();
        Settle(10);
    }
}

TEST_F(ShellServerTest, RequestsDuringAModalDialogWaitForItToClose) {
    StartApp();
    QDialog dialog(app->m_pMainWnd);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Shown without exec(), so the window is blocked by a modal dialog while the test itself goes
    // on.
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    const Sent during = SendFromAnotherProcess("[open(\"/x/a.evt\")]");
    EXPECT_EQ(during.exitCode, 0) << during.err;
    EXPECT_EQ(during.out, "acknowledged\n");

    // The queue holds a limited number: one conversation fills it, the next request is refused.
    RawPeer peer(SocketPath());
    ASSERT_TRUE(peer.connected);
    std::string executes, acks;
    std::vector<std::string> queued{"/x/a.evt"};
    // Starts at 1 because the request sent above already holds one place. The loop adds
    // kMaxShellRequests - 1 more, which fills the queue exactly.
    for (std::size_t i = 1; i < CWinApp::kMaxShellRequests; ++i) {
        queued.push_back("/x/" + std::to_string(i) + ".evt");
        executes += Frame(kShellExecute, "[open(\"" + queued.back() + "\")]");
        acks += Frame(kShellAck, "\x01"s);
    }
    // The whole conversation goes out in one piece, without waiting for answers. The server must
    // split it into frames and answer each in order, ending with its own terminate.
    peer.Send(kInitiate + executes + Frame(kShellTerminate));
    EXPECT_TRUE(peer.WaitForHangUp(3000));
    EXPECT_EQ(peer.received, kInitiateAck + acks + Frame(kShellTerminate));
    // One request more than the queue holds. The refusal reaches the sender as exit code 1 and a
    // message, not as silence.
    const Sent refused = SendFromAnotherProcess("[open(\"/x/b.evt\")]");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "yorvel32: the running yorvel32 refused the command\n");
    Settle();
    EXPECT_TRUE(g_opened.empty()) << "nothing is opened under the dialog";

    dialog.hide();
    // The queued requests need several turns of the loop, so this waits for the expected number
    // instead of a fixed time.
    SettleUntil([&] { return g_opened.size() >= queued.size(); });
    EXPECT_EQ(g_opened, queued) << "carried out in turn once it has gone";
    // Accepted again, which shows that carrying out the requests freed their places in the queue.
    const Sent after = SendFromAnotherProcess("[open(\"/x/b.evt\")]");
    EXPECT_EQ(after.exitCode, 0) << after.err;
    queued.push_back("/x/b.evt");
    EXPECT_EQ(g_opened, queued);
}

TEST_F(ShellServerTest, RelativeNamesAreTheSendersFolder) {
    StartApp();
    ScopedTempDir sender;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> opened;
    };
    // A relative name is put behind the sender's folder as it stands: "sub/../b.evt" keeps its
    // dots and is not shortened to "b.evt".
    const Case cases[] = {
        {"open", "[open(\"rel.evt\")]", {sender.file("rel.evt")}},
        {"open, a folder below", "[open(\"sub/../b.evt\")]", {sender.file("sub/../b.evt")}},
        {"a full name stays", "[open(\"/x/a.evt\")]", {"/x/a.evt"}},
        // Print to ends the window, so it comes last.
        {"print to", "[printto(\"c.evt\",\"Laser\",\"winspool\",\"LPT1:\")]", {sender.file("c.evt")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_opened.clear();
        // The client runs in the sender's folder while this process stays in its own, so a name
        // resolved on the wrong side would give a different path.
        const Sent sent = SendFromAnotherProcess(c.text, sender.path());
        EXPECT_EQ(sent.exitCode, 0) << sent.err;
        EXPECT_EQ(g_opened, c.opened);
    }
}

TEST_F(ShellServerTest, PrintOfTheOpenFileAsksAboutItsChanges) {
    struct Case {
        QMessageBox::StandardButton answer;
        bool ended;
    };
    for (const Case& c : {Case{QMessageBox::Cancel, false}, Case{QMessageBox::No, true}}) {
        SCOPED_TRACE(c.ended ? "No: the changes are dropped and the program ends" : "Cancel: window and changes stay");
        StartApp();
        // The document already bears the name that is to be printed. With unsaved changes set, the
        // request must ask about them, though it has no need to read the file.
        Document()->SetPathName("/x/b.evt", false);
        Document()->SetModifiedFlag(true);
        ModalDriver driver;
        driver.Answer(c.answer);
        const Sent sent = SendFromAnotherProcess("[print(\"/x/b.evt\")]");
        EXPECT_EQ(sent.exitCode, 0) << sent.err;
        Settle();
        EXPECT_TRUE(driver.finished()) << "the save prompt was asked";
        // Compares the full list of prompts, so a second question would fail the test as well.
        EXPECT_EQ(driver.texts(), QStringList{"Save changes to b.evt?"});
        EXPECT_TRUE(g_opened.empty()) << "the file is not read again";
        if (c.ended) {
            EXPECT_EQ(app->m_pMainWnd, nullptr);
        } else {
            ASSERT_NE(app->m_pMainWnd, nullptr);
            EXPECT_TRUE(app->m_pMainWnd->isVisible());
            EXPECT_TRUE(Document()->IsModified());
            EXPECT_EQ(Document()->GetPathName(), "/x/b.evt");
        }
        app.reset();
        Settle(10);
    }
}

TEST_F(ShellServerTest, StalledPeersDoNotShutOutARequest) {
    struct Case {
        const char* name;
        std::string sent;    // then nothing more
        std::string answer;  // before the hang-up
    };
    // In the last row substr applies to the execute frame only: the initiate is complete and is
    // acknowledged, then 7 bytes of the execute follow and the rest never comes.
    const Case cases[] = {
        {"never a word", "", ""},
        {"an initiate, then silence", kInitiate, kInitiateAck},
        {"an initiate and half an execute", kInitiate + Frame(kShellExecute, "[open(\"/x/a.evt\")]").substr(0, 7),
         kInitiateAck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartApp();
        // Only the deadline of each frame may end them, not that of the conversation.
        app->GetShellServer()->SetDeadline(60000);
        std::vector<std::unique_ptr<RawPeer>> stalled;
        // Takes up every connection the server allows, so the real request can only be served if
        // the stalled peers do not block it.
        for (std::size_t i = 0; i < CShellServer::kMaxConnections; ++i) {
            stalled.push_back(std::make_unique<RawPeer>(SocketPath()));
            ASSERT_TRUE(stalled.back()->connected);
            stalled.back()->Send(c.sent);
        }
        Settle();  // all of them accepted and answered
        g_opened.clear();
        const Sent sent = SendFromAnotherProcess("[open(\"/x/a.evt\")]");
        EXPECT_EQ(sent.exitCode, 0) << sent.err;
        EXPECT_EQ(g_opened, std::vector<std::string>{"/x/a.evt"});
        for (auto& peer : stalled) {
            EXPECT_TRUE(peer->WaitForHangUp(3000)) << "a peer that stops speaking is dropped";
            // An acknowledgement is due for a complete initiate alone; the half-sent execute adds
            // nothing to it.
            EXPECT_EQ(peer->received, c.answer);
        }
        app.reset();
        Settle(10);
    }
}

TEST_F(ShellServerTest, PeersBreakingTheProtocolGetNoAnswer) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string answer;  // before the hang-up
    };
    // The suffix covers both joined literals, so the zero bytes survive: four length bytes and the
    // letter E, 5 bytes in all. 65,536 more bytes follow.
    std::string huge = "\x00\x00\x10\x00"s "E";
    huge += std::string(1 << 16, 'x');
    // A peer that goes wrong before or in its initiate hears nothing. One that does so afterwards
    // has received the acknowledgement of the initiate and no more.
    const Case cases[] = {
        {"wrong topic", Frame(kShellInitiate, "yorvel32\0files"s), ""},
        {"another service", Frame(kShellInitiate, "notepad\0system"s), ""},
        {"no topic", Frame(kShellInitiate, "yorvel32"), ""},
        {"execute without initiate", Frame(kShellExecute, "[open(\"/x/a.evt\")]"), ""},
        {"oversized message", kInitiate + huge, kInitiateAck},
        {"length 0", kInitiate + "\0\0\0\0"s, kInitiateAck},
    };
    // One application serves all rows, so each bad peer also tests that the server got over the
    // one before.
    StartApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer(SocketPath());
        ASSERT_TRUE(peer.connected);
        peer.Send(c.bytes);
        EXPECT_TRUE(peer.WaitForHangUp(3000));
        EXPECT_EQ(peer.received, c.answer);
    }
    EXPECT_TRUE(g_opened.empty());
    const Sent sent = SendFromAnotherProcess("[open(\"/x/a.evt\")]");
    EXPECT_EQ(sent.exitCode, 0) << "still answering: " << sent.err;
    EXPECT_EQ(g_opened, std::vector<std::string>{"/x/a.evt"});
}

TEST_F(ShellServerTest, SlowOrEndlessPeersAreDroppedWhileTheLoopRuns) {
    struct Case {
        const char* name;
        std::string first;        // sent at once
        std::string repeat = {};  // then on every turn of the loop
    };
    // The last row announces an execute of the largest size but sends just its first 5 bytes, then
    // one more byte per turn. The peer is thus neither silent nor ever done.
    const Case cases[] = {
        {"sends nothing", ""},
        {"half a frame", kInitiate.substr(0, 6)},
        // Executes in a loop are cut off after a few; a frame trickled in byte by byte is
        // the endless peer that only the deadline ends.
        {"never finishes its frame", kInitiate + Frame(kShellExecute, std::string(kShellMaxFrame - 1, 'x')).substr(0, 5),
         "x"},
    };
    StartApp();
    constexpr int kDeadlineMs = 300;
    app->GetShellServer()->SetDeadline(kDeadlineMs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        QElapsedTimer clock;
        // Started before the connect, so the measured time covers the server's whole wait. The
        // check allows 50 ms less than the deadline, that is 250 ms, for timer inaccuracy.
        clock.start();
        RawPeer peer(SocketPath());
        ASSERT_TRUE(peer.connected);
        peer.Send(c.first);
        const bool hungUp = peer.WaitForHangUp(10000, [&] {
            if (!c.repeat.empty())
                peer.Send(c.repeat);
        });
        EXPECT_TRUE(hungUp);
        EXPECT_GE(clock.elapsed(), kDeadlineMs - 50) << "kept until the deadline";
        // A 10 ms timer could tick about 30 times in 300 ms. Asking for 5 leaves room for a slow
        // machine but fails if the server blocks the thread.
        EXPECT_GE(ticks, 5) << "the event loop kept running";
    }
    const Sent sent = SendFromAnotherProcess("[open(\"/x/a.evt\")]");
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(g_opened, std::vector<std::string>{"/x/a.evt"});
}

// Runs the event loop until the child ends; its exit status, or -1.
int WaitForChild(pid_t pid) {
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    while (clock.elapsed() < 10000) {
        // Polls without blocking, since the child may be waiting for the server on this thread.
        // After 10 s the child is killed and reaped, so a stuck one cannot hang the test.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ::usleep(2000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// Tells whether a path still names the same file: a socket removed and bound again would normally
// get another number. 0 stands for a path that does not exist.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(ShellServerTest, SecondInstanceLeavesTheSocketToTheFirst) {
    StartApp();
    const ino_t before = InodeOf(SocketPath());
    ASSERT_NE(before, 0u);
    const pid_t second = ::fork();
    if (second == 0) {
        // The child tries the channel and leaves through _exit, which skips destructors and exit
        // handlers. Its copy of the parent's application must not clean up the socket the parent
        // still uses.
        const ShellListenResult result = ShellListen(SocketPath());
        ::_exit(result.taken && result.listenFd < 0 ? 0 : 1);
    }
    EXPECT_EQ(WaitForChild(second), 0) << "the second instance found the first";
    EXPECT_EQ(InodeOf(SocketPath()), before);
    const Sent sent = SendFromAnotherProcess("[open(\"/x/a.evt\")]");
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(g_opened, std::vector<std::string>{"/x/a.evt"});
}

TEST_F(ShellServerTest, AnInstanceThatFindsTheChannelTakenHandsItsCommandLineOver) {
    struct Case {
        const char* name;
        int command;
        std::string file;
        std::vector<std::string> sent;  // empty: not handed over, the instance starts
    };
    using C = CCommandLineInfo;
    const Case cases[] = {
        {"a file", C::FileOpen, "/x/a.evt", {"[open(\"/x/a.evt\")]"}},
        {"no file", C::FileNew, "", {"[activate()]"}},
        {"a print request is not handed over", C::FilePrint, "/x/a.evt", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a home of its own, so the settings file looked for below cannot come from
        // another row.
        ScopedUserHome caseHome;
        ScopedTempDir records;
        // Two starts at the same moment: the other one won the lock and owns the socket.
        ShellStandIn winner(caseHome.runtimeDir() + "/yorvel32", records.file("sent.txt"));
        // The other instance must own the socket before EnableShellOpen runs, or this application
        // would take the channel itself.
        ASSERT_TRUE(winner.listening());
        // Not StartApp, which opens a window and insists on getting the server; here the channel
        // is taken and no window may exist yet.
        MakeApp();
        app->EnableShellOpen();
        EXPECT_EQ(app->GetShellServer(), nullptr);
        CCommandLineInfo info;
        info.m_nShellCommand = c.command;
        info.m_strFileName = c.file;
        const bool started = app->ProcessShellCommand(info);
        // A file becomes an open command, no file an activate, and a print request leaves the
        // winner with an empty list.
        EXPECT_EQ(winner.Received(), c.sent);
        if (c.sent.empty()) {
            EXPECT_EQ(g_opened, std::vector<std::string>{"/x/a.evt"}) << "opened here, hidden";
        } else {
            EXPECT_FALSE(started);
            EXPECT_EQ(app->m_pMainWnd, nullptr) << "no window of its own";
            EXPECT_EQ(app->ExitInstance(), 0);
            EXPECT_FALSE(std::filesystem::exists(caseHome.configDir() + "/yorvel32.INI"))
                << "a start that handed over writes no settings";
        }
        g_opened.clear();
        app.reset();
        Settle(10);
    }
}

// Two starts at the same moment, and the winner is busy before it answers: the other waits for
// it and never becomes a second window, unless the winner dies meanwhile.
TEST_F(ShellServerTest, AnInstanceThatLostTheLockWaitsForTheWinner) {
    // What becomes of the stopped winner while the other instance waits for it.
    enum Then { kAnswers, kNeverAnswers, kDies };
    struct Case {
        const char* name;
        Then then;
        bool handedOver;
        int exitCode;
        std::string err;
    };
    const std::string waiting = "Waiting for the running Yorvel window...\n";
    const Case cases[] = {
        {"the winner answers", kAnswers, true, 0, waiting},
        {"it never answers", kNeverAnswers, true, 1, waiting + "The running Yorvel window does not answer.\n"},
        {"it dies: this instance takes the channel and starts", kDies, false, 0, waiting},
    };
    ScopedEnv wait("YORVEL_TEST_SHELL_WAIT", "200,1500");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedUserHome caseHome;
        ScopedTempDir records;
        ShellStandIn winner(caseHome.runtimeDir() + "/yorvel32", records.file("sent.txt"));
        ASSERT_TRUE(winner.listening());
        // A stopped process keeps its socket and whatever lock it holds but handles nothing. To
        // the other instance it looks alive and busy.
        winner.Signal(SIGSTOP);
        MakeApp();
        app->EnableShellOpen();
        ASSERT_EQ(app->GetShellServer(), nullptr);
        std::thread later;
        // ProcessShellCommand blocks this thread while it waits, so the signal has to come from
        // another one, half a second later. For kNeverAnswers there is no thread and the winner
        // stays stopped.
        if (c.then != kNeverAnswers)
            later = std::thread([&winner, &c] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                winner.Signal(c.then == kAnswers ? SIGCONT : SIGKILL);
            });
        CCommandLineInfo info;
        info.m_nShellCommand = CCommandLineInfo::FileOpen;
        info.m_strFileName = "/x/a.evt";
        testing::internal::CaptureStderr();
        const bool started = app->ProcessShellCommand(info);
        const std::string err = testing::internal::GetCapturedStderr();
        // The thread refers to winner and c, so it must end before they go out of scope;
        // destroying a joinable std::thread would also terminate the program.
        if (later.joinable())
            later.join();
        // What the window's own start says after it (Qt's warnings) is not this test's.
        EXPECT_TRUE(err.starts_with(c.err)) << err;
        // The message is expected at position 0, so a search from position 1 finds only a
        // repetition.
        EXPECT_EQ(err.find(waiting, 1), std::string::npos) << "told once: " << err;
        EXPECT_EQ(started, !c.handedOver);
        if (c.handedOver) {
            EXPECT_EQ(app->m_pMainWnd, nullptr) << "no window of its own";
            EXPECT_EQ(app->ExitInstance(), c.exitCode);
            // Only the winner that was resumed has the command; the one that stayed stopped has
            // recorded nothing, and the exit code 1 reports that.
            EXPECT_EQ(winner.Received(), c.exitCode == 0 ? std::vector<std::string>{"[open(\"/x/a.evt\")]"}
                                                         : std::vector<std::string>{});
        } else {
            EXPECT_EQ(g_opened, std::vector<std::string>{"/x/a.evt"});
            ASSERT_NE(app->GetShellServer(), nullptr) << "the channel is this instance's now";
            EXPECT_TRUE(app->GetShellServer()->IsListening());
        }
        g_opened.clear();
        app.reset();
        Settle(10);
    }
}

TEST_F(ShellServerTest, StaleSocketOfAKilledInstanceIsTakenOver) {
    // Lets the child say when it is listening. Killing it earlier might leave no socket file, and
    // the test would prove nothing.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t killed = ::fork();
    if (killed == 0) {
        const ShellListenResult result = ShellListen(SocketPath());
        const char ok = result.listenFd >= 0 ? 1 : 0;
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    // Blocks until the child has written its byte: 1 if it got the socket, 0 if not.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(ok, 1);
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    ASSERT_NE(InodeOf(SocketPath()), 0u) << "the killed instance left its socket file";
    // The file exists but no process listens behind it, so the sender must fail instead of
    // waiting.
    EXPECT_EQ(SendFromAnotherProcess("[open(\"/x/a.evt\")]").exitCode, 1) << "nobody answers on it";

    StartApp();
    // The new instance has to replace the leftover file and listen itself; the request below shows
    // that senders reach it under the same path.
    EXPECT_TRUE(app->GetShellServer()->IsListening());
    const Sent sent = SendFromAnotherProcess("[open(\"/x/a.evt\")]");
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(g_opened, std::vector<std::string>{"/x/a.evt"});
}

TEST_F(ShellServerTest, NoProgramRunning) {
    const Sent sent = SendFromAnotherProcess("[open(\"/x/a.evt\")]");
    EXPECT_EQ(sent.exitCode, 1);
    // The message names the socket path, so a user can see where the client looked.
    EXPECT_NE(sent.err.find("no running yorvel32 answers on " + SocketPath()), std::string::npos) << sent.err;
}

TEST_F(ShellServerTest, PeersOfAnotherUserAreNotServed) {
    // Only root can switch to another user, which the child does below.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run a peer as another user";
    StartApp();
    // Let the other user reach the socket, so that only the credential check stands between.
    ::chmod(home.runtimeDir().c_str(), 0711);
    ::chmod(home.home().c_str(), 0711);
    ::chmod(SocketPath().c_str(), 0777);
    const pid_t other = ::fork();
    if (other == 0) {
        // Each way to fail has its own exit code: 2 the user could not be changed, 3 no
        // connection, 4 an answer or an unexpected error. 0 means hung up without a word.
        if (!DropToNobody())
            ::_exit(2);
        RawPeer peer(SocketPath());
        if (!peer.connected)
            ::_exit(3);
        peer.Send(kInitiate);
        // Blocking is fine here, as the server runs in the parent, whose event loop turns in
        // WaitForChild. If the server neither answers nor hangs up, the child is killed after 10 s
        // and the result is -1.
        const ssize_t n = peer.ReceiveByte();
        // Hung up without a word (a reset, as our initiate lay unread).
        ::_exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 4);
    }
    EXPECT_EQ(WaitForChild(other), 0);
}

}  // namespace
