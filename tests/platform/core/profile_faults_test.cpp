// The settings file under faults: writers in two processes at once, an edit killed part-way,
// a byte-order mark from an editor.
#include <errno.h>  // program_invocation_short_name
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/core/profile.h"
#include "platform/core/profileedit.h"
#include "platform/core/profiletext.h"
#include "tests/platform/core/processhelpers.h"
#include "tests/support/testenv.h"

namespace {

constexpr int kWritesPerProcess = 150;

std::string Key(int i) { return "Key" + std::to_string(i); }

}  // namespace

// Each edit holds the lock from its read to its rename, and a second writer waits for it
// instead of failing: every write of both processes returns true and is in the file.
TEST(ProfileFaults, TwoProcessesWritingAtOnceKeepEveryWrite) {
    ScopedTempDir dir;
    const std::string path = dir.file("Yorvel.INI");
    WriteFileText(path, "[Event Codes]\nWarning Days=30\n");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> writers;
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            char c;
            (void)!::read(go[0], &c, 1);  // both start together
            int failed = 0;
            const std::string section = "Writer" + std::to_string(writer);
            for (int i = 0; i < kWritesPerProcess; ++i)
                failed += WritePrivateProfileString(section, Key(i), std::to_string(i), path) ? 0 : 1;
            ::_exit(failed);
        }
        writers.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);  // end of file starts both
    int returnedTrue = 0;
    for (const pid_t pid : writers) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "writes that returned false";
        returnedTrue += kWritesPerProcess - WEXITSTATUS(status);
    }
    int kept = 0;
    for (int writer = 0; writer < 2; ++writer) {
        const std::string section = "Writer" + std::to_string(writer);
        for (int i = 0; i < kWritesPerProcess; ++i)
            kept += GetPrivateProfileInt(section, Key(i), -1, path) == i ? 1 : 0;
    }
    EXPECT_EQ(kept, 2 * kWritesPerProcess);
    EXPECT_EQ(GetPrivateProfileInt("Event Codes", "Warning Days", 0, path), 30);
    std::printf("concurrent settings writes: attempted %d, returned true %d, kept in the file %d\n",
                2 * kWritesPerProcess, returnedTrue, kept);
    RecordProperty("writes_attempted", 2 * kWritesPerProcess);
    RecordProperty("writes_kept", kept);
}

namespace {
// Whether this process holds a descriptor of path open: the edit's lock file is open from the
// moment it starts to wait until it is done.
bool HoldsOpen(const std::string& path) {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(fd.path(), linkError) == path)
            return true;
    }
    return false;
}
}  // namespace

// An edit waits while another process holds the lock, and goes ahead once it is free. The lock
// is given back only once the edit is seen waiting for it (its lock file open, nothing written).
TEST(ProfileFaults, AWriterWaitsForTheOtherOne) {
    ScopedTempDir dir;
    const std::string path = dir.file("Yorvel.INI");
    WriteFileText(path + ".lock", "");
    LockHolder other(path + ".lock", LOCK_EX);
    ASSERT_TRUE(other.locked());  // the holder has told us through its pipe
    std::atomic<bool> done = false;
    bool written = false;
    std::thread writer([&] {
        written = WritePrivateProfileString("S", "k", "v", path);
        done = true;
    });
    const std::string lockFile = std::filesystem::canonical(path + ".lock").string();  // as /proc names it
    while (!done && !HoldsOpen(lockFile))
        std::this_thread::yield();
    const bool waiting = !done;
    EXPECT_FALSE(std::filesystem::exists(path)) << "written while the other process held the lock";
    other.Release();
    writer.join();
    EXPECT_TRUE(waiting) << "the edit gave up instead of waiting";
    EXPECT_TRUE(written);
    EXPECT_EQ(ReadFileText(path), "[S]\nk=v\n");
}

// The exit's writes as one edit: a kill at any moment leaves the old settings or the new,
// never a file without its recent-file list.
TEST(ProfileFaults, AKilledEditLeavesOldOrNewSettings) {
    ScopedTempDir dir;
    const std::string path = dir.file("Yorvel.INI");
    const auto exitEdit = [](int round) {
        CProfileEdit edit;
        edit.WriteInt("Event Codes", "Warning Days", round);
        edit.WriteInt("Event Codes", "Show All", round % 2);
        edit.WriteString("Recent File List", std::nullopt, std::nullopt);
        edit.WriteString("Recent File List", "File1", "/x/" + std::to_string(round) + ".evt");
        edit.WriteString("Recent File List", "File2", "/x/older.evt");
        return edit;
    };
    const auto textOf = [](int round) {
        return "[Event Codes]\nWarning Days=" + std::to_string(round) + "\nShow All=" +
               std::to_string(round % 2) + "\n[Recent File List]\nFile1=/x/" +
               std::to_string(round) + ".evt\nFile2=/x/older.evt\n";
    };
    ASSERT_TRUE(exitEdit(0).Apply(path));
    ASSERT_EQ(ReadFileText(path), textOf(0));

    // The moments of the kills differ from run to run; YORVEL_TEST_SEED replays a run's.
    const char* given = std::getenv("YORVEL_TEST_SEED");
    const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::printf("kill moments: seed %u (YORVEL_TEST_SEED=%u replays them)\n", seed, seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, 3000);
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int round = 1;; round = round % 7 + 1)
                exitEdit(round).Apply(path);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string now = ReadFileText(path);
        bool whole = false;
        for (int round = 0; round <= 7; ++round)
            whole = whole || now == textOf(round);
        EXPECT_TRUE(whole) << now;
    }
    // Its lock died with it: the next edit goes ahead at once.
    EXPECT_TRUE(exitEdit(3).Apply(path));
    EXPECT_EQ(ReadFileText(path), textOf(3));
}

// An editor's UTF-8 byte-order mark is no part of the first section's name, and it stays.
TEST(ProfileFaults, ByteOrderMarkIsSkippedAndKept) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string before;
        std::string after;  // once "Show All" is 1
    };
    const Case cases[] = {
        {"mark, then the section", bom + "[Event Codes]\r\nWarning Days=7\r\n",
         bom + "[Event Codes]\r\nWarning Days=7\r\nShow All=1\r\n"},
        {"mark and blanks", bom + "  [Event Codes]\nWarning Days = 7\n",
         bom + "  [Event Codes]\nWarning Days = 7\nShow All=1\n"},
        {"mark on a comment line", bom + "; mine\n[Event Codes]\nWarning Days=7\n",
         bom + "; mine\n[Event Codes]\nWarning Days=7\nShow All=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir dir;
        const std::string path = dir.file("Yorvel.INI");
        WriteFileText(path, c.before);
        EXPECT_EQ(GetPrivateProfileInt("Event Codes", "Warning Days", 30, path), 7);
        ASSERT_TRUE(WritePrivateProfileString("Event Codes", "Show All", "1", path));
        EXPECT_EQ(ReadFileText(path), c.after);
        EXPECT_EQ(GetPrivateProfileInt("Event Codes", "Show All", 0, path), 1);
    }
}

// Something other than a small regular file in the settings file's place: reads give the
// defaults at once (a FIFO opened for reading would wait for a writer for ever) and nothing
// replaces it.
TEST(ProfileFaults, NoSettingsFileButAFifoOrAHugeFileGivesDefaults) {
    ScopedTempDir dir;
    const std::string fifo = dir.file("fifo.INI");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir.file("huge.INI");
    WriteFileText(huge, "[Event Codes]\nWarning Days=7\n" + std::string(5 * 1024 * 1024, ';'));
    for (const std::string& path : {fifo, huge}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(GetPrivateProfileInt("Event Codes", "Warning Days", 30, path), 30);
        EXPECT_FALSE(WritePrivateProfileString("Event Codes", "Show All", "1", path));
    }
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(ReadFileText(huge).size(), std::string("[Event Codes]\nWarning Days=7\n").size() + 5 * 1024 * 1024);
}

// A file too large to be a settings file is said once, by whichever use meets it first; every
// later read and write stays silent.
TEST(ProfileFaults, AnOversizeFileIsReportedOnceOnStandardError) {
    for (const bool writeFirst : {false, true}) {
        SCOPED_TRACE(writeFirst ? "a write first" : "a read first");
        ScopedTempDir dir;
        const std::string huge = dir.file("huge.INI");
        WriteFileText(huge, "[Event Codes]\nWarning Days=7\n" + std::string(CProfileText::kMaxFileSize, ';'));
        testing::internal::CaptureStderr();
        if (writeFirst)
            WritePrivateProfileString("Event Codes", "Show All", "1", huge);
        GetPrivateProfileInt("Event Codes", "Warning Days", 30, huge);
        GetPrivateProfileString("Recent File List", "File1", "", huge);
        WritePrivateProfileString("Event Codes", "Show All", "1", huge);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(program_invocation_short_name) + ": " + huge +
                      " is larger than 4194304 bytes, the most a settings file may hold; it is neither "
                      "read nor changed\n");
    }
}
