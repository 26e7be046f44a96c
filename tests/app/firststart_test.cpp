// The real program as a new user meets it: its first start in a fresh home makes .evt files
// known to the desktop as its own, and the running program opens what `yorvel32 --send`
// hands it; ended by SIGTERM, it keeps that file first in the recent-file list.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "model/eventlist.h"
#include "tests/support/eventfiles.h"
#include "tests/support/processes.h"
#include "tests/support/testenv.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A program started with this process's environment, output to files.
class Process {
public:
    Process(const std::string& program, const std::vector<std::string>& args, const std::string& outFile,
            const std::string& errFile) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::posix_spawnp(&m_pid, program.c_str(), &files, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~Process() {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return m_pid > 0; }
    void Signal(int sig) const { ::kill(m_pid, sig); }
    // The exit status (128 + signal for a killed one), or nothing when it is still running
    // after the time given.
    std::optional<int> Wait(std::chrono::milliseconds timeout = 20s) {
        for (auto waited = 0ms; !m_status && waited <= timeout; waited += 10ms) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(10ms);
        }
        return m_status;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (::access((dirs.substr(start, end - start) + "/" + tool).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

class FirstStartTest : public testing::Test {
protected:
    struct Output {
        std::optional<int> status;
        std::string out, err;
    };
    // A short-lived program, waited for.
    Output Run(const std::string& program, const std::vector<std::string>& args) {
        const std::string out = dir.file("tool.out"), err = dir.file("tool.err");
        Process tool(program, args, out, err);
        Output result;
        if (!tool.started())
            return result;
        result.status = tool.Wait();
        result.out = ReadFileText(out);
        result.err = ReadFileText(err);
        return result;
    }
    Output Send(const std::string& text) { return Run(YORVEL32_EXE, {"--send", text}); }
    // The databases are refreshed by detached tools, so the desktop's answer comes a moment
    // after the start: asked again until it is the one expected or the time is up.
    template <class Query>
    static Output Eventually(Query query, const std::string& expected) {
        Output last;
        for (int attempt = 0; attempt < 100; ++attempt) {
            last = query();
            if (last.out == expected)
                break;
            std::this_thread::sleep_for(100ms);
        }
        return last;
    }

    ScopedUserHome home;
    ScopedTempDir dir;
};

TEST_F(FirstStartTest, RegistersTheTypeAndOpensWhatIsSent) {
    const std::string file = WriteEvents(dir, "family.evt", {{Birthday, 19600315, "Mum"}});

    Process program(YORVEL32_EXE, {}, dir.file("program.out"), dir.file("program.err"));
    ASSERT_TRUE(program.started());
    // A text the program does not understand is acknowledged and dropped: it tells when the
    // program answers, without opening anything.
    Output ready;
    for (int attempt = 0; attempt < 200 && ready.status != 0; ++attempt) {
        ready = Send("[ready()]");
        if (ready.status != 0)
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(ready.status, 0) << ready.err << ReadFileText(dir.file("program.err"));

    const Output sent = Send("[open(\"" + file + "\")]");
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(sent.out, "acknowledged\n");
    // Requests are answered in turn: once this one is, the open before it has been done.
    EXPECT_EQ(Send("[ready()]").status, 0);

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0) << ReadFileText(dir.file("program.err"));
    const std::string settings = ReadFileText(home.configDir() + "/yorvel32.INI");
    EXPECT_NE(settings.find("[Recent File List]\nFile1=" + file + "\n"), std::string::npos) << settings;

    // The desktop's side, written at the start; the databases are refreshed by detached tools.
    const fs::path data = home.dataDir();
    EXPECT_TRUE(fs::exists(data / "applications/yorvel32.desktop"));
    EXPECT_TRUE(fs::exists(data / "mime/packages/yorvel32.xml"));
    if (OnPath("xdg-mime") && OnPath("update-desktop-database")) {
        const Output app = Eventually([&] { return Run("xdg-mime", {"query", "default", "application/x-yorvel32-document"}); },
                                      "yorvel32.desktop\n");
        EXPECT_EQ(app.out, "yorvel32.desktop\n") << app.err;
    }
    if (OnPath("xdg-mime") && OnPath("gio") && OnPath("update-mime-database")) {
        // As a desktop whose file manager goes by the shared MIME database asks; GIO kept to
        // the local files, away from any session's daemons.
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", "GNOME");
        ScopedEnv vfs("GIO_USE_VFS", "local");
        const Output type = Eventually([&] { return Run("xdg-mime", {"query", "filetype", file}); },
                                       "application/x-yorvel32-document\n");
        EXPECT_EQ(type.out, "application/x-yorvel32-document\n") << type.err;
    }
}

// The window ends as one process: nothing of it stays behind to hold its descriptors or to
// wait on another process once it has gone.
TEST_F(FirstStartTest, TheWindowsEndLeavesNoProcessBehind) {
    const int code = RunInChild([&] {
        // What the program leaves behind becomes this process's child, to be seen here.
        if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
            return kChildSkip;
        ScopedEnv path("PATH", home.home() + "/none");  // the desktop's tools fail at once
        Process program(YORVEL32_EXE, {}, dir.file("program.out"), dir.file("program.err"));
        Output ready;
        for (int attempt = 0; attempt < 200 && ready.status != 0; ++attempt) {
            ready = Send("[ready()]");
            if (ready.status != 0)
                std::this_thread::sleep_for(50ms);
        }
        if (ready.status != 0)
            return 2;
        // The registration after the first paint starts its tools detached; they are gone
        // before the end, and reaped here.
        const std::string entry = home.dataDir() + "/applications/yorvel32.desktop";
        for (int waited = 0; waited < 200 && !fs::exists(entry); ++waited)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(300ms);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        program.Signal(SIGTERM);
        if (program.Wait() != 0)
            return 3;
        for (int waited = 0; waited < 100; ++waited) {
            const pid_t left = ::waitpid(-1, nullptr, WNOHANG);
            if (left < 0 && errno == ECHILD)
                return 0;
            if (left > 0)
                return 4;  // a process of the program's, ended after it
            std::this_thread::sleep_for(10ms);
        }
        return 5;  // one still runs
    });
    if (code == kChildSkip)
        GTEST_SKIP() << "no child subreaper here";
    EXPECT_EQ(code, 0) << ReadFileText(dir.file("program.err"));
}

}  // namespace
