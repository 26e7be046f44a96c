// The real yorvel32 executable: where it sends its arguments, what it loads, how it fails.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <elf.h>
#include <fcntl.h>
#include <spawn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/terminal/displayprobe.h"
#include "app/terminal/interchangemodule.h"
#include "app/terminal/syncmodule.h"
#include "app/terminal/module.h"
#include "app/terminal/windowmodule.h"
#include "model/datecode.h"
#include "model/eventlist.h"
#include "tests/support/eventfiles.h"
#include "tests/support/shellstandin.h"
#include "tests/support/testenv.h"

// The child's settings are given by name, the rest left at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// A child killed by SIGKILL shows as 128 + 9 = 137. A status of 127 can mean that the executable
// could not be started at all.
struct Result {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// Tests fill this with designated initializers, which must follow the order of the fields. The
// environment entries are changes to the one inherited from the test, not a full replacement.
struct Child {
    std::string exe = YORVEL32_EXE;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::optional<std::string>>> env;  // set, or unset
    std::optional<std::string> stdoutPath;  // else a pipe read to the end
    bool stdoutClosedPipe = false;          // a pipe whose reader has gone, SIGPIPE ignored
};

// Output goes to files, so a child that writes much to both streams never blocks.
Result RunChild(const Child& c) {
    ScopedTempDir capture;
    // The capture folder lives until the function returns, so both files are read back before it
    // goes.
    const std::string outFile = c.stdoutPath.value_or(capture.file("out"));
    const std::string errFile = capture.file("err");
    int closedPipe[2] = {-1, -1};
    if (c.stdoutClosedPipe) {
        EXPECT_EQ(::pipe(closedPipe), 0);
        ::close(closedPipe[0]);  // gone before the child starts, so its first write finds no reader
    }
    // Everything up to execv happens in the child, so its environment and its redirected streams
    // never touch the test process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Entries are applied in order, so a later one for the same name wins. RunWindow and the
        // display test rely on this to override defaults that stand earlier in the list.
        for (const auto& [name, value] : c.env) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        if (c.stdoutClosedPipe) {
            ::signal(SIGPIPE, SIG_IGN);  // kept across exec
            ::dup2(closedPipe[1], 1);
        } else {
            ::dup2(::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        }
        ::dup2(::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        // The pointers refer to strings owned by c, which stay alive until execv replaces the
        // process. execv needs the null pointer at the end to know where the arguments stop.
        std::vector<char*> argv{const_cast<char*>(c.exe.c_str())};
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(c.exe.c_str(), argv.data());
        ::_exit(127);
    }
    // The parent's copy of the write end is of no use once the child has its own, and would
    // otherwise leak a descriptor per run.
    if (c.stdoutClosedPipe) ::close(closedPipe[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // A path given by the caller is not read back. For /dev/full this is essential, since reading
    // it yields zero bytes without end.
    if (!c.stdoutPath && !c.stdoutClosedPipe) r.out = ReadFileText(outFile);
    r.err = ReadFileText(errFile);
    return r;
}

// No display of any kind and no platform chosen.
const std::vector<std::pair<std::string, std::optional<std::string>>> kNoDisplay = {
    {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"WAYLAND_SOCKET", std::nullopt},
    {"QT_QPA_PLATFORM", std::nullopt}};

class ProgramTest : public testing::Test {
protected:
    // The leading :: reaches the free function; without it the name would find this member, which
    // hides it.
    std::string WriteEvents(const std::string& name, const std::vector<CEventList::NewEvent>& events) {
        return ::WriteEvents(dir, name, events);
    }

    ScopedUserHome home;
    ScopedTempDir dir;
};

// What the loader loads, told on standard error.
const std::vector<std::pair<std::string, std::optional<std::string>>> kLoaderReport = {
    {"LD_DEBUG", "files"}, {"QT_QPA_PLATFORM", "offscreen"}};

// Every terminal command but --import, --export-ics, --server and --sync loads the C library
// alone: no Qt, no libical and the ICU it brings, no TLS or secret store, and no shared C++
// runtime (the executable has its own).
TEST_F(ProgramTest, TerminalCommandsLoadOnlyTheCLibrary) {
    const std::string path = WriteEvents("a.evt", {{Birthday, 19600315, "Mum"}});
    // "Qt6" has no "file=" before it, so a mention of a Qt library anywhere in the report counts.
    // The two module names are on the list because loading a module is what would bring its
    // libraries in.
    std::vector<const char*> unwanted = {"Qt6",           "file=libical",         "file=libicu", "file=libssl",
                                         "file=libsecret", kInterchangeModuleName, kSyncModuleName};
#ifndef YORVEL_SANITIZED  // the sanitizers' runtimes bring the shared C++ runtime
    unwanted.insert(unwanted.end(), {"file=libstdc++", "file=libgcc_s"});
#endif
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{path, "--list", "--all"}, {"--version"}, {"--help"}}) {
        Result r = RunChild({.args = args, .env = kLoaderReport});
        EXPECT_EQ(r.status, 0) << args.back() << r.err;
        // This guards the checks below: if the loader reported nothing, no unwanted name would be
        // found and the test would pass without having looked.
        EXPECT_NE(r.err.find("file=libc.so"), std::string::npos) << "the loader reports what it loads";
        for (const char* name : unwanted) EXPECT_EQ(r.err.find(name), std::string::npos) << args.back() << ": " << name;
        if (args.back() == "--all") {
            EXPECT_NE(r.out.find("Mum"), std::string::npos) << r.out;
        }
    }

#ifdef YORVEL_WINDOW_BUILT
    // The same program does load Qt, through its module, once a window is to open; a print
    // request opens the file in a hidden window and ends by itself.
    Child window{.args = {"/p", path}, .env = kLoaderReport};
    Result opened = RunChild(window);
    EXPECT_NE(opened.err.find(kWindowModuleName), std::string::npos);
    EXPECT_NE(opened.err.find("libQt6Widgets"), std::string::npos);
#endif
}

// --import and --export-ics load libical through their module, and no Qt.
TEST_F(ProgramTest, ImportAndExportLoadTheirModuleAndNoQt) {
    const std::string book = dir.file("book.vcf");
    WriteFileText(book, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nBDAY:1960-03-15\r\nEND:VCARD\r\n");
    // The target does not exist yet. The import creates it, and the export below reads it, so the
    // two runs depend on their order.
    const std::string target = dir.file("new.evt");
    Result imported = RunChild({.args = {"--import", book, target}, .env = kLoaderReport});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "Added 1 event.\n");

    Result exported = RunChild({.args = {"--export-ics", target}, .env = kLoaderReport});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find("SUMMARY:Ann\r\n"), std::string::npos) << exported.out;
    // Both reports must name the module and libical. These also show that the loader report was
    // on, so the absence of Qt means something.
    for (const Result* r : {&imported, &exported}) {
        EXPECT_NE(r->err.find(kInterchangeModuleName), std::string::npos) << r->err;
        EXPECT_NE(r->err.find("file=libical"), std::string::npos) << r->err;
        EXPECT_EQ(r->err.find("Qt6"), std::string::npos) << r->err;
    }
}

#ifdef YORVEL_SYNC_BUILT
// --server loads the sync module, and with it Qt Network; a file without a server says so.
TEST_F(ProgramTest, ServerLoadsTheSyncModule) {
    // The file is freshly written and names no server, so the command can answer without a
    // network.
    const std::string path = WriteEvents("a.evt", {{Birthday, 19600315, "Mum"}});
    Result shown = RunChild({.args = {"--server", path}, .env = kLoaderReport});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, path + " is kept in step with no calendar server.\n");
    EXPECT_NE(shown.err.find(kSyncModuleName), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("libQt6Network"), std::string::npos) << shown.err;
}
#endif

// The shared objects an ELF file names as needed, and its interpreter, read from its program
// headers and dynamic section as the loader reads them; empty for what is no 64-bit ELF file.
struct ElfLinks {
    std::string interpreter;
    std::vector<std::string> needed;
};

// Structures are copied out with memcpy because the bytes of the file need not be aligned for
// them. The path runs from the file header to the program headers, then to the interpreter's name
// and the dynamic section, whose entries give the needed names as offsets into a string table. A
// program header that is cut off ends the reading with both members empty.
ElfLinks ReadElfLinks(const std::string& path) {
    const std::string bytes = ReadFileText(path);
    ElfLinks links;
    // Written so that no sum can overflow: the size is compared with what remains after the
    // offset. In a file of 100 bytes, offset 90 with size 20 fails, since only 10 are left. The
    // order of the two tests matters, because the subtraction would wrap for an offset past the
    // end.
    const auto fits = [&](std::uint64_t offset, std::uint64_t size) {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    };
    const auto at = [&](std::uint64_t offset) { return bytes.data() + offset; };
    Elf64_Ehdr header;
    if (!fits(0, sizeof header)) return links;
    std::memcpy(&header, bytes.data(), sizeof header);
    // The Elf64 structures fit only 64-bit files; a 32-bit one has other field sizes and would be
    // misread.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return links;
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::uint64_t offset = header.e_phoff + i * sizeof(Elf64_Phdr);
        if (!fits(offset, sizeof(Elf64_Phdr))) return links;
        std::memcpy(&segments[i], at(offset), sizeof(Elf64_Phdr));
    }
    // The dynamic section names its string table by address; a loaded segment holds it.
    const auto fileOffset = [&](std::uint64_t address) -> std::optional<std::uint64_t> {
        // Example: a segment at address 0x2000 and file offset 0x1000 puts address 0x2345 at
        // offset 0x1345. The bound is the size in the file, not the size in memory, because a
        // segment's zero-filled tail has no bytes to read.
        for (const Elf64_Phdr& s : segments)
            if (s.p_type == PT_LOAD && address >= s.p_vaddr && address - s.p_vaddr < s.p_filesz)
                return address - s.p_vaddr + s.p_offset;
        return std::nullopt;
    };
    // Needed names are kept as offsets until the whole section is read, since the entry for the
    // string table may come after them.
    std::vector<std::uint64_t> neededAt;
    std::optional<std::uint64_t> strings;
    for (const Elf64_Phdr& s : segments) {
        if (s.p_type == PT_INTERP && fits(s.p_offset, s.p_filesz))
            links.interpreter = std::string(at(s.p_offset), ::strnlen(at(s.p_offset), s.p_filesz));
        if (s.p_type != PT_DYNAMIC) continue;
        // The loop stops at the end of the segment, at the end of the file, or at the DT_NULL
        // entry that closes the table, whichever comes first.
        for (std::uint64_t offset = s.p_offset; offset + sizeof(Elf64_Dyn) <= s.p_offset + s.p_filesz;
             offset += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            if (!fits(offset, sizeof entry)) break;
            std::memcpy(&entry, at(offset), sizeof entry);
            if (entry.d_tag == DT_NULL) break;
            if (entry.d_tag == DT_NEEDED) neededAt.push_back(entry.d_un.d_val);
            if (entry.d_tag == DT_STRTAB) strings = fileOffset(entry.d_un.d_ptr);
        }
    }
    // Without a string table no name can be resolved, and the list stays empty. The length is
    // bounded by the end of the file, so a name with no terminator cannot run past the buffer.
    for (const std::uint64_t name : neededAt)
        if (strings && fits(*strings + name, 1))
            links.needed.emplace_back(at(*strings + name), ::strnlen(at(*strings + name), bytes.size() - *strings - name));
    return links;
}

// The executable needs the C library and nothing else (the interpreter, the C library's own
// loader, is there for every program); libical is needed by the interchange module alone.
TEST(ExecutableTest, NeedsTheCLibraryAlone) {
    // The module serves as the check on the reader itself: a reader that found nothing would let
    // the loop over the executable's names pass. Only the start of the name is compared, as the
    // version number follows it.
    const ElfLinks module = ReadElfLinks(YORVEL_INTERCHANGE_MODULE);
    EXPECT_TRUE(std::any_of(module.needed.begin(), module.needed.end(),
                            [](const std::string& name) { return name.rfind("libical.so", 0) == 0; }))
        << "the reader finds what a module needs";
#ifdef YORVEL_SANITIZED
    GTEST_SKIP() << "a sanitized build needs the sanitizers' runtimes too";
#endif
    // The interpreter is stored as a full path but appears among the needed names without a
    // folder. If there is no slash, rfind gives npos, and npos + 1 is 0, so the whole string is
    // kept.
    const ElfLinks exe = ReadElfLinks(YORVEL32_EXE);
    const std::string interpreter = exe.interpreter.substr(exe.interpreter.rfind('/') + 1);
    EXPECT_NE(std::find(exe.needed.begin(), exe.needed.end(), "libc.so.6"), exe.needed.end());
    // The math library is accepted too, as it is part of the C library's own set.
    for (const std::string& name : exe.needed)
        EXPECT_TRUE(name == "libc.so.6" || name == "libm.so.6" || name == interpreter) << name;
}

// The remainder by 10000 drops the year from today's code: 20261225 gives 1225, and the event is
// dated 20001225. The year 2000 was a leap year, so the test also has a real date on 29 February.
TEST_F(ProgramTest, WithoutADisplayTheWindowBecomesTheListing) {
    // Due today, so that the default warning days list it.
    const std::string path = WriteEvents("a.evt", {{AnnualHideYears, 20000000 + TodayDateCode() % 10000, "Mum"}});
    const std::string missing = dir.file("missing.evt");
    struct Case { const char* name; std::vector<std::string> args; const char* row; std::string error; };
    // A null row expects the message for an empty listing. An error text expects status 1, nothing
    // on standard output, and that text once after the notice.
    const Case cases[] = {
        {"no arguments: the last file (none)", {}, nullptr, ""},
        {"a file for the window", {path}, "Mum", ""},
        {"a print request", {"/p", path}, "Mum", ""},
        {"a missing file, named once", {missing}, nullptr, "yorvel32: " + missing + " was not found.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Child child{.args = c.args, .env = kNoDisplay};
        // DISPLAY is set, yet no server is expected behind it, so the program has to try the
        // connection and not merely look for the variable. A process id of 4321 gives display
        // 60321. The entry goes in after the one in kNoDisplay that unsets the name, and so
        // prevails.
        child.env.emplace_back("DISPLAY", ":" + std::to_string(60000 + ::getpid() % 1000));
        Result r = RunChild(child);
        EXPECT_EQ(r.status, c.error.empty() ? 0 : 1);
        std::istringstream lines(r.err);
        std::string first;
        std::getline(lines, first);
        EXPECT_EQ(first, "yorvel32: no display to open the window on (no Wayland or X11 server answers); "
                         "listing the events instead");
        if (!c.error.empty()) {
            // Comparing the whole stream shows that the missing file is reported a single time,
            // though both the window's path and the listing could have named it.
            EXPECT_EQ(r.err, first + "\n" + c.error);
            EXPECT_EQ(r.out, "");
            continue;
        }
        EXPECT_NE(r.out.find(c.row ? "Day, Year" : "No events in the next 30 days."), std::string::npos);
        if (c.row) {
            EXPECT_NE(r.out.find(c.row), std::string::npos);
            EXPECT_EQ(r.err, first + "\n");
        }
    }
}

// Short outputs such as that of -V are included on purpose: they may sit in a buffer until the
// program ends, so a failure that appears only at the final flush must still change the exit
// status.
TEST_F(ProgramTest, FailedWritesAreErrors) {
    const std::string path = WriteEvents("a.evt", {{Birthday, 19600315, "Mum"}});
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--list", path, "--all"}, {"--list", path, "--all", "--tsv"}, {"--help"}, {"-V"},
             {"--export-ics", path}}) {
        SCOPED_TRACE(args.front() + " " + args.back());
        // Writing to /dev/full fails with "No space left on device", as on a full disk.
        Result full = RunChild({.args = args, .stdoutPath = "/dev/full"});
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "yorvel32: write error: No space left on device\n");

        // With SIGPIPE ignored, the write returns an error that the program can report. Left at
        // its default, the signal would kill the child, and the status would be 128 + 13 = 141.
        Result closed = RunChild({.args = args, .stdoutClosedPipe = true});
        EXPECT_EQ(closed.status, 1);
        EXPECT_EQ(closed.err, "yorvel32: write error: Broken pipe\n");
    }
}

TEST_F(ProgramTest, TerminalErrorsNameProgramAndFile) {
    // The length is given because the text contains zero bytes, at which a plain conversion would
    // stop: 1 + 21 + 1 + 1 + 3 = 27.
    WriteFileText(dir.file("cut.evt"), std::string("\x15Yorvel for Win95 v2.0\x1a\x01\0\0\0", 27));
    Result r = RunChild({.args = {"--list", dir.file("cut.evt")}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "yorvel32: " + dir.file("cut.evt") + ": Unexpected file format.\n");
    EXPECT_EQ(r.out, "");

    // A mistake in the command line ends with 2, while a file that cannot be read ends with 1.
    // Scripts can tell the two apart.
    Result bad = RunChild({.args = {"a.evt", "--colour"}});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "yorvel32: unknown option '--colour'\nTry 'yorvel32 --help'.\n");
}

// The entry names the executable that wrote it, by its real path, whatever the command typed.
TEST_F(ProgramTest, AtLoginEntryStartsThisExecutable) {
    Result set = RunChild({.args = {"--at-login", "notify"}});
    EXPECT_EQ(set.status, 0) << set.err;
    // The entry is read from the configuration folder of the test's own home, so the user's real
    // autostart folder plays no part.
    const std::string entry = ReadFileText(home.configDir() + "/autostart/yorvel32.desktop");
    EXPECT_NE(entry.find("\nExec=\"" + std::filesystem::canonical(YORVEL32_EXE).string() + "\" --notify --daily\n"),
              std::string::npos) << entry;
    // Without a value the option reports the setting. A second process prints it, so it must come
    // from what the first one stored.
    Result get = RunChild({.args = {"--at-login"}});
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.out, "notify\n");
}

// A stand-in module beside a copy of the executable records the arguments it is given.
class WindowModuleTest : public ProgramTest {
protected:
    // The executable is copied so that the folders searched for modules lie inside the temporary
    // folder. No module is placed here: each test decides where one stands, or that there is none.
    void SetUp() override {
        std::filesystem::create_directories(dir.file("bin"));
        std::filesystem::copy_file(YORVEL32_EXE, exe);
        std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    }
    // copy_file throws if the target exists, so a test can place the module only once in the same
    // folder.
    void PlaceModule(const std::string& folder) {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(FAKE_WINDOW_MODULE, folder + "/" + kWindowModuleName);
    }
    // The defaults go in front of the caller's entries, so the caller's win. The two activation
    // variables are unset because the desktop session that runs the tests may have set them, and
    // they would then be sent to the window.
    Result RunWindow(std::vector<std::string> args,
                     std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
        env.insert(env.begin(), {{"QT_QPA_PLATFORM", "offscreen"}, {"FAKE_MODULE_RECORD", record},
                                 {"XDG_ACTIVATION_TOKEN", std::nullopt}, {"DESKTOP_STARTUP_ID", std::nullopt}});
        return RunChild({.exe = exe, .args = std::move(args), .env = std::move(env)});
    }
    std::string Recorded() const { return std::filesystem::exists(record) ? ReadFileText(record) : "(none)"; }

    // These initializers use dir, which belongs to the base class and is therefore already built.
    std::string exe = dir.file("bin/yorvel32");
    std::string record = dir.file("argv.txt");
};

TEST_F(WindowModuleTest, TheWindowGetsOnlyTheArgumentsThatAreNotOptions) {
    PlaceModule(dir.file("bin"));
    // "--" goes along: the window's own parser takes what follows as file names too.
    Result r = RunWindow({"a.evt", "/p", "--", "--list", "-h"});
    EXPECT_EQ(r.status, 42) << r.err;
    EXPECT_EQ(Recorded(), exe + "\na.evt\n/p\n--\n--list\n-h\n");
}

TEST_F(WindowModuleTest, AStartHandsItsFileToTheRunningWindowWithoutLoadingTheModule) {
    PlaceModule(dir.file("bin"));
    // The child inherits this folder, against which the relative names in the cases below are made
    // full.
    ScopedCurrentDir here(dir.path());
    ASSERT_TRUE(here.entered());
    ShellStandIn window(home.runtimeDir() + "/yorvel32", dir.file("sent.txt"));
    ASSERT_TRUE(window.listening());
    // The name has 3 + PATH_MAX - 4 characters, one less than PATH_MAX, which leaves just the
    // place for the terminator. With a PATH_MAX of 4096 that is 4095.
    const std::string deepest = "/x/" + std::string(PATH_MAX - 4, 'n');
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string sent;
    };
    const Case cases[] = {
        {"a relative name, made full in the starting folder", {"rel.evt"}, "[open(\"" + dir.file("rel.evt") + "\")]"},
        {"a full name", {"/home/a/x.evt"}, "[open(\"/home/a/x.evt\")]"},
        {"as the desktop entry starts it", {"--", "/top.evt"}, "[open(\"/top.evt\")]"},
        {"a name that looks like a flag, after --", {"--", "-odd.evt"}, "[open(\"" + dir.file("-odd.evt") + "\")]"},
        {"no file: the window comes to the front", {}, "[activate()]"},
        {"a name with double quotes and a backslash", {R"(/x/a "b"\.evt)"}, R"([open("/x/a \"b\"\.evt")])"},
        {"the longest path there is", {deepest}, "[open(\"" + deepest + "\")]"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = RunWindow(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        expected.push_back(c.sent);
        EXPECT_EQ(window.Received(), expected);
        EXPECT_EQ(Recorded(), "(none)") << "the module was never loaded";
    }
}

// A window that holds the channel is never joined by a second one: the start waits while it
// lives, and says why it ends when it does not answer.
TEST_F(WindowModuleTest, AStartWaitsForABusyWindowAndNeverOpensASecond) {
    PlaceModule(dir.file("bin"));
    // What becomes of the stopped window: it goes on and answers, stays stopped, or is killed.
    enum Then { kAnswers, kNeverAnswers, kDies };
    struct Case {
        const char* name;
        Then then;
        const char* wait;  // notice, give-up
        int status;
        std::string err;
        bool handed;
    };
    const std::string waiting = "Waiting for the running Yorvel window...\n";
    const Case cases[] = {
        {"it answers within the wait", kAnswers, "200,20000", 0, waiting, true},
        {"it never answers", kNeverAnswers, "200,1000", 1, waiting + "The running Yorvel window does not answer.\n",
         false},
        {"it dies meanwhile: this start opens the window", kDies, "200,20000", 42, waiting, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case that opens the window leaves a record, which would otherwise count against a
        // later case.
        std::filesystem::remove(record);
        ShellStandIn window(home.runtimeDir() + "/yorvel32", dir.file("sent.txt"));
        ASSERT_TRUE(window.listening());
        // A stopped process keeps its socket, so the start can still reach the channel but gets no
        // reply. That is the difference between a busy window and a dead one.
        window.Signal(SIGSTOP);  // busy: a large open, a hung mount
        std::thread later;
        if (c.then != kNeverAnswers)
            later = std::thread([&window, &c] {
                // The pause gives the start time to print its waiting notice, which the expected
                // text requires, before the window answers or dies.
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
                window.Signal(c.then == kAnswers ? SIGCONT : SIGKILL);
            });
        Result r = RunWindow({"/home/a/x.evt"}, {{"YORVEL_TEST_SHELL_WAIT", c.wait}});
        // The thread refers to window and c, so it must end before either goes. A std::thread
        // destroyed while still joinable would end the whole test program.
        if (later.joinable())
            later.join();
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, c.err);
        // In the case of the window that dies, the file must not also have been handed over: it
        // was either sent or opened here, never both.
        EXPECT_EQ(window.Received(), c.handed ? std::vector<std::string>{"[open(\"/home/a/x.evt\")]"}
                                              : std::vector<std::string>{});
        EXPECT_EQ(Recorded(), c.then == kDies ? exe + "\n/home/a/x.evt\n" : "(none)");
    }
}

// Each request carries both values, divided by a tab: the activation token before it, the startup
// id after it. A start with neither sends the tab alone, which also shows that nothing is left
// over from the starts before it.
TEST_F(WindowModuleTest, TheLaunchersActivationGoesWithTheRequest) {
    PlaceModule(dir.file("bin"));
    ShellStandIn window(home.runtimeDir() + "/yorvel32", dir.file("sent.txt"));
    ASSERT_TRUE(window.listening());
    EXPECT_EQ(RunWindow({"/home/a/x.evt"}, {{"XDG_ACTIVATION_TOKEN", "wl-token-1"}}).status, 0);
    EXPECT_EQ(RunWindow({}, {{"DESKTOP_STARTUP_ID", "launcher-7_TIME1234"}}).status, 0);
    EXPECT_EQ(RunWindow({}).status, 0);
    EXPECT_EQ(window.Activations(), (std::vector<std::string>{"wl-token-1\t", "\tlauncher-7_TIME1234", "\t"}));
}

TEST_F(WindowModuleTest, WhatIsNotHandedOver) {
    PlaceModule(dir.file("bin"));
    const std::string socket = home.runtimeDir() + "/yorvel32";
    {
        SCOPED_TRACE("a print request runs in its own hidden process");
        ShellStandIn window(socket, dir.file("sent.txt"));
        // Although a window is listening, the print request goes to the module and the window
        // hears nothing.
        Result r = RunWindow({"/p", "/home/a/x.evt"});
        EXPECT_EQ(r.status, 42) << r.err;
        EXPECT_EQ(Recorded(), exe + "\n/p\n/home/a/x.evt\n");
        EXPECT_TRUE(window.Received().empty());
    }
    {
        SCOPED_TRACE("a window whose queue is full refuses: the start ends with its message");
        std::filesystem::remove(record);
        ShellStandIn window(socket, dir.file("sent.txt"), false);
        Result r = RunWindow({"/home/a/x.evt"});
        // A refusal is final: the start does not fall back to opening a window of its own, as the
        // missing record shows.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "yorvel32: the running yorvel32 refused the command\n");
        EXPECT_EQ(Recorded(), "(none)");
    }
    {
        SCOPED_TRACE("the socket of a window that died: this start opens the window");
        std::filesystem::remove(record);
        // Without this file the last step would only test a start with no window at all. With it,
        // the program has to find out that nobody listens there any more.
        ASSERT_TRUE(std::filesystem::exists(socket)) << "the killed stand-in left its socket file";
        Result r = RunWindow({"/home/a/x.evt"});
        EXPECT_EQ(r.status, 42) << r.err;
        EXPECT_EQ(Recorded(), exe + "\n/home/a/x.evt\n");
    }
}

TEST_F(WindowModuleTest, TheInstalledLayoutIsFoundToo) {
    // The second candidate is the installed place, a lib folder next to bin. The test takes the
    // path from the program's own function, so only the start of it is fixed here.
    const std::string installed = WindowModuleCandidates(exe).at(1);
    EXPECT_EQ(installed.rfind(dir.file("bin/../lib/"), 0), 0u) << installed;
    // Nothing is placed beside the executable, so the first candidate fails and the search has to
    // go on to the second.
    PlaceModule(installed.substr(0, installed.rfind('/')));
    EXPECT_EQ(RunWindow({}).status, 42);
    EXPECT_EQ(Recorded(), exe + "\n");
}

// --import and --export-ics find their module as the window finds its own, and say in one
// line when it is not there.
TEST_F(WindowModuleTest, TheInterchangeModuleIsFoundInTheInstalledLayout) {
    const std::string events = WriteEvents("a.evt", {{Birthday, 19600315, "Mum"}});
    const std::vector<std::string> places = ModuleCandidates(exe, kInterchangeModuleName);
    // This run comes before the module is placed. The message must name both candidates in the
    // order in which they are searched.
    Result missing = RunChild({.exe = exe, .args = {"--export-ics", events}});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "yorvel32: the interchange module yorvel32-interchange.so is missing (looked in " +
                               places.at(0) + " and " + places.at(1) + ")\n");

    std::filesystem::create_directories(places.at(1).substr(0, places.at(1).rfind('/')));
    std::filesystem::copy_file(YORVEL_INTERCHANGE_MODULE, places.at(1));
    Result exported = RunChild({.exe = exe, .args = {"--export-ics", events}});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find("SUMMARY:Mum\r\n"), std::string::npos) << exported.out;
}

TEST_F(WindowModuleTest, AMissingModuleIsOneLine) {
    // Neither the current folder nor the library path is searched.
    PlaceModule(dir.file("elsewhere"));
    // LD_LIBRARY_PATH names a folder that does hold a module of the right name, so a search by
    // bare name through the loader would find it and the test would fail.
    Result r = RunChild({.exe = exe, .env = {{"QT_QPA_PLATFORM", "offscreen"},
                                             {"LD_LIBRARY_PATH", dir.file("elsewhere")}}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "yorvel32: the window module yorvel32-window.so is missing (looked in " + dir.file("bin") +
                         "/yorvel32-window.so and " + WindowModuleCandidates(exe).at(1) + ")\n");

    // Now a file of the right name exists but cannot be loaded. The reason after the colon comes
    // from elsewhere and is not compared; only the start of the message and its single line end
    // are.
    WriteFileText(dir.file("bin/yorvel32-window.so"), "not a shared object");
    Result broken = RunChild({.exe = exe, .env = {{"QT_QPA_PLATFORM", "offscreen"}}});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err.rfind("yorvel32: cannot load the window module: ", 0), 0u) << broken.err;
    EXPECT_EQ(std::count(broken.err.begin(), broken.err.end(), '\n'), 1);
}

// A socket that answers connections, for the display probe.
class Listener {
public:
    explicit Listener(const std::string& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, 4), 0);
    }
    ~Listener() { ::close(m_fd); }

private:
    int m_fd;
};

TEST(DisplayProbeTest, AnswersOnlyWhenSomethingListens) {
    ScopedTempDir runtime;
    // A plain Wayland name is looked up in the runtime folder, so it fails without one. An
    // absolute path stands by itself and needs no folder.
    Listener wayland(runtime.file("wayland-7"));
    EXPECT_TRUE(IsWaylandReachable("wayland-7", runtime.path().c_str()));
    EXPECT_TRUE(IsWaylandReachable(runtime.file("wayland-7").c_str(), nullptr)) << "an absolute name";
    EXPECT_FALSE(IsWaylandReachable("wayland-8", runtime.path().c_str()));
    EXPECT_FALSE(IsWaylandReachable("wayland-7", nullptr)) << "no runtime folder";
    EXPECT_FALSE(IsWaylandReachable(nullptr, runtime.path().c_str()));

    // A display given as a socket's path ends in the screen number; it is the whole name.
    Listener x11(runtime.file("org.example:0"));
    EXPECT_TRUE(IsX11Reachable(runtime.file("org.example:0").c_str()));
    // None of these may reach a server. For ":65000" the TCP port would be 6000 + 65000 = 71000,
    // beyond the 16-bit range; cut to 16 bits it would become 5464, a port that has nothing to do
    // with the display.
    for (const char* display : {"", ":", "nonsense", ":x", ":65000", "unix:65001.0"}) {
        SCOPED_TRACE(display);
        EXPECT_FALSE(IsX11Reachable(display));
    }
    EXPECT_FALSE(IsX11Reachable(nullptr));

    // X forwarded over ssh: a TCP display on port 6000 + N.
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    // Searches ports 6100 to 6399 for one that is free, since others may be in use on the machine.
    // A failed bind leaves the socket unbound, so the same one can be tried again. The number
    // found becomes the display number.
    int n = 100;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (; n < 400; ++n) {
        address.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
        if (::bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    }
    ASSERT_EQ(::listen(tcp, 4), 0);
    // The ".0" is the screen and takes no part in the port. The second check below leaves it out,
    // so both forms are covered.
    EXPECT_TRUE(IsX11Reachable(("127.0.0.1:" + std::to_string(n) + ".0").c_str()));
    ::close(tcp);
    // The same display must fail once the socket is closed, which ties the success above to the
    // listener and not to the form of the name.
    EXPECT_FALSE(IsX11Reachable(("127.0.0.1:" + std::to_string(n)).c_str())) << "nobody listens any more";

    // These settings stay in force to the end of the test, so each check below builds on the ones
    // before it.
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    EXPECT_TRUE(IsDisplayReachable({})) << "an explicit platform is obeyed";
    // With the platform unset, the answer has to come from the sockets. X11 and an inherited
    // Wayland socket are taken away as well, so that wayland-7 is the only display left to find.
    ScopedEnv noPlatform("QT_QPA_PLATFORM", std::nullopt);
    ScopedEnv noX("DISPLAY", std::nullopt);
    ScopedEnv noSocket("WAYLAND_SOCKET", std::nullopt);
    ScopedEnv way("WAYLAND_DISPLAY", "wayland-7");
    ScopedEnv run("XDG_RUNTIME_DIR", runtime.path());
    EXPECT_TRUE(IsDisplayReachable({}));
    EXPECT_TRUE(IsDisplayReachable({"-platform", "offscreen"}));
    // Taking away the Wayland name removes the last display. The socket itself still listens, but
    // nothing points to it, and a file argument does not count as a platform.
    ScopedEnv noWay("WAYLAND_DISPLAY", std::nullopt);
    EXPECT_FALSE(IsDisplayReachable({"a.evt"}));
}

}  // namespace
