// --notify against a notification server of our own on a private session bus.
#include "app/terminal/notify.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <thread>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/terminal/atlogin.h"
#include "app/terminal/daily.h"
#include "app/terminal/listing.h"
#include "model/datecode.h"
#include "model/eventlist.h"
#include "platform/core/profile.h"
#include "platform/core/settingskeys.h"
#include "tests/support/eventfiles.h"
#include "tests/support/processes.h"
#include "tests/support/testenv.h"

namespace {

// Each expected text in the tests with a fixed day follows from this date. Thirty days on is 24
// January 2027, so 5 January is within the warning days and 1 March is not.
constexpr DateCode kToday = 20261225;  // a Friday

// A process of the test's own, its standard output on a pipe; ended by SIGTERM on the way out.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
            bool quiet = false) {
        int pipeFds[2];
        // When the pipe or the fork fails, both members keep their -1 or the pid becomes -1.
        // ReadLine then yields an empty line, which the callers check for.
        if (::pipe(pipeFds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Set after the fork, so the variables reach the started program and leave the test's
            // own environment as it was.
            for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
            ::dup2(pipeFds[1], 1);
            ::close(pipeFds[0]);
            if (quiet) ::dup2(::open("/dev/null", O_WRONLY), 2);
            // exec wants an array of char pointers that ends in a null pointer. The pointers lead
            // into argv, which stays alive in the child until exec replaces it.
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        // The parent's write end is closed just above. Were it left open, ReadLine would block for
        // good after the child's end instead of seeing the end of its output.
        m_out = pipeFds[0];
    }
    ~Process() {
        // The test for a positive pid matters: kill with -1 would signal every process the user
        // may signal. Waiting after the signal leaves no zombie, and makes sure that the process
        // is gone before the next one starts or its files are removed.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) ::close(m_out);
    }
    // A copy would signal the same pid and close the same descriptor a second time.
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return m_pid; }

    // The next line of its output; empty at its end.
    std::string ReadLine() {
        // Read byte by byte, so that nothing after the newline is taken from the pipe and the next
        // call starts at the next line. The call blocks until a line or the end arrives, which is
        // how SetUp and StartServer wait for their programs. An empty line and the end look the
        // same.
        std::string line;
        char c;
        while (::read(m_out, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

// What one Notify call carried.
struct Sent {
    // In the order of the record's fields. All are kept as text, so the tests compare numbers as
    // strings, such as "0" and "-1".
    std::string app, replaces, icon, summary, body, actions, timeout;
};

// Calls in the order in which they were noted. A file that does not exist yet gives an empty list,
// so a test can ask before anything was sent.
std::vector<Sent> ReadRecord(const std::string& path) {
    std::vector<Sent> calls;
    std::ifstream in(path);
    std::string record;
    // Records end in the byte 0x1e and fields in 0x1f. Neither occurs in ordinary text, so a body
    // of several lines stays one field.
    while (std::getline(in, record, '\x1e')) {
        std::vector<std::string> f;
        std::istringstream fields(record);
        for (std::string field; std::getline(fields, field, '\x1f');) f.push_back(field);
        // getline yields no field after a final separator, so an empty last field would be lost.
        // Padding to seven keeps the indexes below valid, for a record cut short as well.
        f.resize(7);
        calls.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
    }
    return calls;
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// SetUp starts a private bus, StartServer puts a notification server on it, and Notify runs the
// command in a child process. The server writes each call to the file record(), from which
// ReadRecord brings it back to the test. The profile holds the day of the last reminder, which
// carries over from one Notify to the next within a test.
class NotifyTest : public testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "dbus-daemon is not installed";
        // With unix:dir= the daemon picks the name of its socket in that folder itself, so the
        // address is known only once the daemon has printed it. The policy lets anyone own a name
        // and send to it, which the server of the test needs.
        WriteFileText(dir.file("bus.conf"),
                      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig><type>session</type><listen>unix:dir=" + dir.path() + "</listen>"
                      "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        // With --nofork the daemon stays the process that was forked here, so bus->pid() is the
        // bus itself. Tests stop, continue and end it by that pid. --print-address=1 sends the
        // address down the pipe.
        bus.emplace(std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + dir.file("bus.conf"),
                                             "--nofork", "--print-address=1"},
                    std::vector<std::pair<std::string, std::string>>{}, true);  // it warns of its fd limit
        // Blocks until the daemon has printed its address, so no sleep is needed. If the daemon
        // ends early the line is empty, and the failed assertion keeps the test body from running.
        address = bus->ReadLine();
        ASSERT_FALSE(address.empty()) << "the private bus did not start";
        // The program that the default action starts: it notes its arguments and where its
        // standard output and error lead.
        WriteFileText(dir.file("open.sh"), "#!/bin/sh\nprintf '%s\\n' \"$@\" \"$(readlink /proc/$$/fd/1)\" "
                                           "\"$(readlink /proc/$$/fd/2)\" > '" + dir.file("opened") + "'\n");
        ::chmod(dir.file("open.sh").c_str(), 0755);
    }

    // The capabilities are passed on as plain arguments after the mode, so switches of the server,
    // such as --fail-capabilities, can travel in the same list.
    void StartServer(const std::string& mode, std::vector<std::string> capabilities = {"body-markup", "actions"}) {
        // Ends the former server and waits for it, so that two of them are never on the bus
        // together.
        server.reset();
        std::vector<std::string> argv{FAKE_NOTIFY_SERVER, record(), mode};
        argv.insert(argv.end(), capabilities.begin(), capabilities.end());
        server.emplace(argv, std::vector<std::pair<std::string, std::string>>{{"DBUS_SESSION_BUS_ADDRESS", address}});
        // The line comes once the server is up, so a Notify after this call finds the service. A
        // failed assertion here leaves only this function, not the test that called it.
        ASSERT_EQ(server->ReadLine(), "ready");
    }

    std::string profile() const { return home.configDir() + "/yorvel32.INI"; }
    // The calls of a test pile up in this file. A test that runs several cases either counts on
    // from the earlier ones or deletes the file in between.
    std::string record() const { return dir.file("record"); }

    // yorvel32 ARGS in a child of its own, with today fixed; the child waits for what the
    // notification's action started, so that its note is there once this returns.
    Outcome Notify(std::vector<std::string> args, std::optional<std::string> busAddress = {}, int waitMs = 180000) {
        // The child's memory is lost when it ends, so its output comes back through files.
        const std::string outFile = dir.file("out"), errFile = dir.file("err");
        // No value means the private bus. An empty string is a case of its own: the variable is
        // then removed in the child, as in a login without a session bus.
        const std::string busToUse = busAddress.value_or(address);
        Outcome run;
        run.status = RunInChild([&] {
            SetTodayForTesting(today);
            if (busToUse.empty()) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            else ::setenv("DBUS_SESSION_BUS_ADDRESS", busToUse.c_str(), 1);
            // Locals of the lambda, so they are flushed and closed when it returns, before the
            // parent reads the files.
            std::ofstream out(outFile), err(errFile);
            // The last value bounds the wait for the notification. The default of 180000 ms is
            // three minutes, so a test that passes quickly did not get there by running out of
            // time.
            NotifySetup setup{YORVEL32_EXE, dir.file("open.sh"), waitMs};
            setup.serviceMilliseconds = serviceMs;
            setup.busMilliseconds = 300;
            setup.outIsTerminal = outIsTerminal;
            args.insert(args.begin(), "--notify");
            const int status = RunNotify(ParseProgramArguments(args), TerminalContext{"yorvel32", profile()},
                                         setup, out, err);
            // Collects children until wait fails because none is left. Without this the parent
            // could look for the file "opened" before the script has written it.
            while (::wait(nullptr) > 0) {
            }
            return status;
        });
        run.out = ReadFileText(outFile);
        run.err = ReadFileText(errFile);
        return run;
    }

    // Notify on a run that must end well and quietly; the calls the server has noted.
    std::vector<Sent> NotifyQuietly(std::vector<std::string> args) {
        const Outcome run = Notify(std::move(args));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        return ReadRecord(record());
    }

    // The events of the missed-event cases, today 20261225 (a Friday).
    std::string WriteChristmasEvents() {
        SetTodayForTesting(20261201);  // so that the alarm is still admitted when written
        // The dates are given out of order, so a test does not get the right order from the input
        // alone. Wedding, on 1 November, lies more than 30 days before Christmas and must stay out
        // of the missed ones.
        const std::string path = WriteEvents(dir, "christmas.evt",
                                             std::vector<CEventList::NewEvent>{
                                                 {Birthday, 19801220, "Ann"},
                                                 {Alarm, 20261222, "Dentist"},
                                                 {Anniversary, 20001101, "Wedding"},
                                                 {AnnualHideYears, 19991225, "Carols"},
                                                 {Birthday, 19901224, "Eve"},
                                             });
        // Back to the real clock in the test's own process. Notify fixes the day again in its
        // child.
        SetTodayForTesting(std::nullopt);
        return path;
    }

    // -1 is the default for a missing entry, so it tells "never reminded" from any real date.
    int LastReminded() const {
        return GetPrivateProfileInt(settings::kEventCodes, settings::kLastReminded, -1, profile());
    }

    // What Notify gives the program: a short wait for a missing service, and whether its
    // standard output is a terminal.
    int serviceMs = 200;
    bool outIsTerminal = false;
    // A member and not a constant, because the daily loop's test moves it on from day to day
    // before each Notify.
    DateCode today = kToday;  // Notify's today

    ScopedUserHome home;
    ScopedTempDir dir;
    // Members are destroyed in reverse order: first the server, then the bus, and the folder with
    // their files and socket after both.
    std::optional<Process> bus, server;
    std::string address;
};

TEST_F(NotifyTest, SendsTheListingInItsOrderAndEndsWhenTheNotificationCloses) {
    StartServer("close");
    SetTodayForTesting(kToday);
    const std::string path = WriteEvents(dir, "a.evt",
                                         std::vector<CEventList::NewEvent>{
                                             {Birthday, 19600301, "Mum"},  // not within 30 days
                                             {AnnualHideYears, 19900105, "Taxes"},
                                             {Birthday, 19601226, "Dad"},
                                             {Anniversary, 20001225, "Wedding"},
                                         });
    SetTodayForTesting(std::nullopt);
    const std::vector<Sent> sent = NotifyQuietly({path});
    // An assertion that ends the test, since the lines below index the first element.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].app, "Yorvel");
    // In the notification protocol 0 means a new notification that replaces none, and a timeout of
    // -1 leaves the time to the server. The actions come as pairs of key and label, here joined by
    // a comma.
    EXPECT_EQ(sent[0].replaces, "0");
    EXPECT_EQ(sent[0].icon, "yorvel32");
    EXPECT_EQ(sent[0].summary, "3 events in the next 30 days");
    // Sorted by the next occurrence, not by the year entered: 25 December, 26 December, then 5
    // January 2027. The years count up to that occurrence, 2026 - 2000 = 26 and 2026 - 1960 = 66.
    // Taxes is of the kind that hides them.
    EXPECT_EQ(sent[0].body, "Today: Wedding (26 years)\nTomorrow: Dad (66 years)\nTue 5 Jan: Taxes");
    EXPECT_EQ(sent[0].actions, "default,Open");
    EXPECT_EQ(sent[0].timeout, "-1");
    EXPECT_EQ(LastReminded(), kToday);
    EXPECT_FALSE(std::ifstream(dir.file("opened"))) << "another program's notification's action opens nothing";
}

TEST_F(NotifyTest, TellsFirstWhatWasMissedSinceTheLastReminder) {
    StartServer("close");
    const std::string path = WriteChristmasEvents();
    // The last reminder was on Friday 18 December, so the missed days begin on the 19th and end
    // yesterday, the 24th. Today's event belongs to what is coming up and is not counted as
    // missed.
    const std::string missed = "Missed since Sat 19 Dec:\nSun 20 Dec: Ann (46 years)\n"
                               "Tue 22 Dec: Dentist (0 years)\nThu 24 Dec: Eve (36 years)\n"
                               "Coming up:\nToday: Carols";
    // However old the last reminder, the look back stops 30 days before today: 25 December less 30
    // days is 25 November.
    const std::string missedFrom25Nov = "Missed since Wed 25 Nov:\nSun 20 Dec: Ann (46 years)\n"
                                        "Tue 22 Dec: Dentist (0 years)\nThu 24 Dec: Eve (36 years)\n"
                                        "Coming up:\nToday: Carols";
    struct Case {
        const char* name;
        std::optional<std::string> lastReminded;
        std::string summary, body;
    };
    // With no last reminder, or one in the future, nothing counts as missed. With yesterday's, the
    // span of missed days is empty.
    const Case cases[] = {
        {"none yet", std::nullopt, "Carols today", "Today: Carols"},
        {"yesterday", "20261224", "Carols today", "Today: Carols"},
        {"a week ago", "20261218", "1 event in the next 30 days, 3 missed", missed},
        // The wedding on 1 November lies beyond the 30 warning days.
        {"beyond the warning days", "20261001", "1 event in the next 30 days, 3 missed", missedFrom25Nov},
        {"a year ago", "20251225", "1 event in the next 30 days, 3 missed", missedFrom25Nov},
        {"in the future", "20270105", "Carols today", "Today: Carols"},
    };
    // The server and its record serve all the cases, so case i finds i earlier calls and its own
    // at index i.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Written anew for each case, since the run before has left today's date there. No value
        // means that there is no entry.
        WritePrivateProfileString(settings::kEventCodes, settings::kLastReminded,
                                  c.lastReminded ? std::optional<std::string_view>(*c.lastReminded)
                                                 : std::nullopt,
                                  profile());
        const Outcome run = Notify({path});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<Sent> sent = ReadRecord(record());
        ASSERT_EQ(sent.size(), i + 1);
        EXPECT_EQ(sent[i].summary, c.summary);
        EXPECT_EQ(sent[i].body, c.body);
        EXPECT_EQ(LastReminded(), kToday);
    }
}

TEST_F(NotifyTest, MarkupInAMessageShowsAsTyped) {
    SetTodayForTesting(kToday);
    const std::string path = WriteEvents(dir, "a.evt",
                                         std::vector<CEventList::NewEvent>{
                                             {AnnualHideYears, 20001225, "Tom & <b>Jerry</b>"},
                                             {AnnualHideYears, 20001226, "x > y"},
                                         });
    SetTodayForTesting(std::nullopt);
    struct Case {
        std::vector<std::string> capabilities;
        const char* body;
    };
    // The body is escaped when the server reads markup or its capabilities cannot be learned, and
    // goes out unchanged when the server answers without body-markup.
    const Case cases[] = {
        {{"body", "body-markup"}, "Today: Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;\nTomorrow: x &gt; y"},
        // A server that reads no markup shows the body as it stands.
        {{"body"}, "Today: Tom & <b>Jerry</b>\nTomorrow: x > y"},
        // One that cannot say might read markup.
        {{"body", "--fail-capabilities"}, "Today: Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;\nTomorrow: x &gt; y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ::unlink(record().c_str());
        // The record was deleted just before, so each case expects exactly one call.
        StartServer("close", c.capabilities);
        EXPECT_EQ(Notify({path}).status, 0);
        const std::vector<Sent> sent = ReadRecord(record());
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].body, c.body);
        EXPECT_EQ(sent[0].summary, "2 events in the next 30 days") << "the summary is never markup";
    }
}

TEST_F(NotifyTest, TheDefaultActionOpensTheFileInTheWindow) {
    StartServer("action");
    SetTodayForTesting(kToday);
    WriteEvents(dir, "a.evt", std::vector<CEventList::NewEvent>{{Birthday, 19601225, "Dad"}});
    SetTodayForTesting(std::nullopt);
    // The child inherits this folder, so the bare name "a.evt" resolves there.
    ScopedCurrentDir here(dir.path());
    const Outcome run = Notify({"a.evt"});  // a relative name: the window gets the full path
    EXPECT_EQ(run.status, 0) << run.err;
    // The script writes one line for each argument, then the targets of its own standard output
    // and error. So it was started with "--" and the full path, and with both streams on
    // /dev/null.
    EXPECT_EQ(ReadFileText(dir.file("opened")), "--\n" + dir.file("a.evt") + "\n/dev/null\n/dev/null\n")
        << "a caller reading our output is not held until the window closes";
}

TEST_F(NotifyTest, TheWaitForTheNotificationIsBounded) {
    StartServer("keep");
    SetTodayForTesting(kToday);
    const std::string path = WriteEvents(dir, "a.evt", std::vector<CEventList::NewEvent>{{Birthday, 19601225, "Dad"}});
    SetTodayForTesting(std::nullopt);
    // The server leaves the notification open, so the 50 ms run out. That is a normal end with
    // status 0, not an error.
    const Outcome run = Notify({path}, std::nullopt, 50);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadRecord(record()).size(), 1u);
    EXPECT_FALSE(std::ifstream(dir.file("opened"))) << "nothing is opened when nobody asked";
}

TEST_F(NotifyTest, NothingDueAndNothingMissedSendsNothing) {
    StartServer("close");
    SetTodayForTesting(kToday);
    const std::string path = WriteEvents(dir, "a.evt", std::vector<CEventList::NewEvent>{{Birthday, 19600301, "Mum"}});
    SetTodayForTesting(std::nullopt);
    // The days from 21 to 24 December hold no event, and the birthday on 1 March is too far off,
    // so both parts of the message are empty.
    WritePrivateProfileString(settings::kEventCodes, settings::kLastReminded, "20261220", profile());
    const Outcome run = Notify({path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(ReadRecord(record()).empty());
    // The day is noted although nothing was sent, so the next run does not look back over the same
    // days.
    EXPECT_EQ(LastReminded(), kToday);
}

TEST_F(NotifyTest, WithoutABusOrAServiceTheListingIsPrinted) {
    const std::string path = WriteChristmasEvents();
    // What --list prints for the same file and day.
    SetTodayForTesting(kToday);
    // The expected text comes from the listing itself, so this test holds only the fallback to it
    // and does not fix the layout a second time.
    std::ostringstream listing, ignored;
    RunListing(ParseProgramArguments({"--list", path}), TerminalContext{"yorvel32", profile()}, listing, ignored);
    SetTodayForTesting(std::nullopt);

    // A socket that takes connections and never says a word.
    const std::string silent = dir.file("silent");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // Never writes past sun_path, which is a short array of fixed size.
    std::snprintf(where.sun_path, sizeof where.sun_path, "%s", silent.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    // The kernel completes connections up to the backlog without accept being called. A client
    // therefore connects and then waits for an answer that never comes.
    ASSERT_EQ(::listen(listener, 8), 0);

    struct Case {
        const char* name;
        std::string bus;
        // Searched for as a part of the message. The text for the missing service stops after its
        // colon, as what follows is not compared.
        const char* why;
        bool outIsTerminal;  // the day is told only when the listing reached a terminal
        bool stopBus = false;
    };
    const Case cases[] = {
        {"no session bus", "", "(no session bus)", true},
        {"no session bus, output to a pipe", "", "(no session bus)", false},
        {"a socket that nobody listens on", "unix:path=" + dir.file("nobody"), "(no session bus)", false},
        {"no notification service", address, "(no notification service: ", false},
        {"no notification service, output to a terminal", address, "(no notification service: ", true},
        {"a socket that never answers", "unix:path=" + silent, "(the session bus does not answer)", false},
        {"a stopped bus", address, "(the session bus does not answer)", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases with a terminal leave today's date here, so each case starts again from the
        // 23rd. That makes the 24th the one missed day, with Eve alone on it.
        WritePrivateProfileString(settings::kEventCodes, settings::kLastReminded, "20261223", profile());
        outIsTerminal = c.outIsTerminal;
        // A stopped daemon keeps its listening socket, so connecting still works but nothing is
        // answered.
        if (c.stopBus) ::kill(bus->pid(), SIGSTOP);
        const Outcome run = Notify({path}, c.bus);
        // A stopped process acts on SIGTERM only once it is continued. Without this, the
        // destructor of bus would wait for it forever.
        if (c.stopBus) ::kill(bus->pid(), SIGCONT);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, listing.str() + "\nMissed since Thu 24 Dec:\nThu 24 Dec: Eve (36 years)\n");
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("yorvel32: cannot show a notification " + std::string(c.why)), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("; listing the events instead\n"), std::string::npos) << run.err;
        // Output to a pipe may never be seen by anyone, so the old date stays and the next run
        // tells the same events again.
        EXPECT_EQ(LastReminded(), c.outIsTerminal ? kToday : 20261223);
    }
    ::close(listener);
}

TEST_F(NotifyTest, AServiceThatComesUpLateGetsTheNotificationAndOnlyThenIsTheDayTold) {
    // No StartServer here: the service must be missing when Notify begins.
    const std::string path = WriteChristmasEvents();
    WritePrivateProfileString(settings::kEventCodes, settings::kLastReminded, "20261223", profile());
    // The server comes up while --notify waits, noting the settings as they were before it.
    const std::string before = dir.file("before");
    Process late({"/bin/sh", "-c", "sleep 0.5; cat '" + profile() + "' > '" + before + "'; exec '" +
                                       FAKE_NOTIFY_SERVER + "' '" + record() + "' close body-markup"},
                 {{"DBUS_SESSION_BUS_ADDRESS", address}});
    // Far longer than the half second that the server takes to come up, so a slow machine does not
    // turn this into the case without a service.
    serviceMs = 60000;
    const std::vector<Sent> sent = NotifyQuietly({path});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].summary, "1 event in the next 30 days, 1 missed");
    // The copy was made just before the server started. The old date in it shows that the day was
    // not noted while the notification was still waiting for its service.
    EXPECT_NE(ReadFileText(before).find("Last Reminded=20261223"), std::string::npos) << ReadFileText(before);
    EXPECT_EQ(LastReminded(), kToday);
}

TEST_F(NotifyTest, WhenTheBusGoesAwayTheWaitEnds) {
    StartServer("keep");
    SetTodayForTesting(kToday);
    const std::string path = WriteEvents(dir, "a.evt", std::vector<CEventList::NewEvent>{{Birthday, 19601225, "Dad"}});
    SetTodayForTesting(std::nullopt);
    // The bus ends once the notification is shown.
    Process ender({"/bin/sh", "-c", "while [ ! -s '" + record() + "' ]; do sleep 0.02; done; kill " +
                                        std::to_string(bus->pid())},
                  {});
    const auto start = std::chrono::steady_clock::now();
    const Outcome run = Notify({path}, std::nullopt, 120000);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 0) << run.err;
    // The wait was allowed 120 seconds. Ending in under 60 can only come from the loss of the bus,
    // with room for a slow machine.
    EXPECT_LT(waited, std::chrono::seconds(60)) << "the wait ended with the bus, not with its time";
    EXPECT_EQ(ReadRecord(record()).size(), 1u);
    EXPECT_EQ(LastReminded(), kToday);
}

TEST_F(NotifyTest, AHugeMessageIsCutToWhatANotificationShows) {
    StartServer("close", {"body"});
    SetTodayForTesting(kToday);
    const std::string huge(34 * 1000 * 1000, 'x');
    const std::string path = WriteEvents(dir, "a.evt", std::vector<CEventList::NewEvent>{{AnnualHideYears, 20001225, huge}});
    SetTodayForTesting(std::nullopt);
    const std::vector<Sent> sent = NotifyQuietly({path});
    ASSERT_EQ(sent.size(), 1u);
    // 199 letters and the ellipsis make 200 characters. The cut is made in the message alone, so "
    // today" and "Today: " are added whole around it.
    const std::string cut = std::string(199, 'x') + "\u2026";
    EXPECT_EQ(sent[0].summary, cut + " today");
    EXPECT_EQ(sent[0].body, "Today: " + cut);
}

TEST_F(NotifyTest, ABadFileOrOptionIsReportedAsTheListingReportsIt) {
    const std::string damaged = dir.file("damaged.evt");
    WriteFileText(damaged, "not an event file at all");
    const std::vector<std::string> cases[] = {
        {dir.file("missing.evt")},
        {damaged},
        {TestDataPath("one_event.evt"), "--days", "x"},
        {"--bogus"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args[0]);
        const TerminalContext context{"yorvel32", profile()};
        // Both commands run in the test's own process, with string streams, because they fail
        // before any notification is due.
        std::ostringstream listOut, listErr, notifyOut, notifyErr;
        std::vector<std::string> listArgs = args, notifyArgs = args;
        listArgs.insert(listArgs.begin(), "--list");
        notifyArgs.insert(notifyArgs.begin(), "--notify");
        const std::optional<int> listed = RunTerminalCommand(listArgs, context, listOut, listErr);
        const std::optional<int> notified = RunTerminalCommand(notifyArgs, context, notifyOut, notifyErr);
        // Neither result may be empty, since both are dereferenced below.
        ASSERT_TRUE(listed && notified);
        // Without this check the comparison below would also pass if both commands succeeded.
        EXPECT_NE(*listed, kExitOk);
        EXPECT_EQ(*notified, *listed);
        EXPECT_EQ(notifyErr.str(), listErr.str());
        EXPECT_EQ(notifyOut.str(), "");
        // A failed run must not note the day, or the events of that day would never be told.
        EXPECT_EQ(LastReminded(), -1) << "nothing was looked at";
    }
}

// The event takes the month and day of the real date and the year 2000: 20261225 % 10000 is 1225,
// which gives 20001225. As 2000 was a leap year, this works on 29 February too. The real program
// is started, as only its own process shows which libraries get loaded.
TEST_F(NotifyTest, TheProgramSendsThroughItsModuleWithoutQtGuiOrWidgets) {
    StartServer("close");
    // Due today by the real clock, as the program sees it.
    const std::string path = WriteEvents(dir, "today.evt",
                                         std::vector<CEventList::NewEvent>{
                                             {AnnualHideYears, 20000000 + TodayDateCode() % 10000, "Carols"}});
    // LD_DEBUG=files makes the dynamic loader report each file it handles on standard error, which
    // the child sends here.
    const std::string loadedFile = dir.file("loaded");
    const int status = RunInChild([&] {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        ::setenv("LD_DEBUG", "files", 1);
        ::dup2(::open(loadedFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        ::execl(YORVEL32_EXE, YORVEL32_EXE, "--notify", path.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails, as it does not return otherwise.
        return 127;
    });
    EXPECT_EQ(status, 0);
    const std::vector<Sent> sent = ReadRecord(record());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].summary, "Carols today");
    const std::string loaded = ReadFileText(loadedFile);
    // A check on the log itself: were it empty, the two searches below that must find nothing
    // would pass without proving anything.
    EXPECT_NE(loaded.find("file=libc.so"), std::string::npos) << "the loader reports what it loads";
    EXPECT_NE(loaded.find("yorvel32-notify.so"), std::string::npos);
    EXPECT_NE(loaded.find("libQt6DBus"), std::string::npos);
    EXPECT_EQ(loaded.find("libQt6Gui"), std::string::npos);
    EXPECT_EQ(loaded.find("libQt6Widgets"), std::string::npos);
}

// The waiting loop's clock, following a script: each wait ends as its step says, the clock
// then at the step's time (or at the time waited for), the zone as the step sets it.
constexpr std::time_t kAtWaitedFor = -1;
struct ClockStep {
    DailyWake wake;
    // The default models an undisturbed wait, at the end of which the clock stands exactly at the
    // time asked for.
    std::time_t now = kAtWaitedFor;
    std::optional<std::string> zone = {};  // TZ from then on
    bool stillChosen = true;              // what the autostart entry says after a change
};

// Stands in for real waiting, so that days pass in no time. The loop reads Now, asks for a wait,
// and the next step decides how that wait ends. The times asked for are kept for the test to
// compare.
class ScriptedClock final : public DailyClock {
public:
    ScriptedClock(std::time_t start, std::vector<ClockStep> steps) : m_now(start), m_steps(std::move(steps)) {}
    std::time_t Now() override { return m_now; }
    DailyWake WaitUntil(std::time_t when) override {
        // Noted before the script is looked at, so the wait that ends the loop is in the list as
        // well.
        waitedFor.push_back(when);
        // A script that has run out ends the loop, so no case can run on forever.
        if (m_next == m_steps.size()) return DailyWake::ended;
        const ClockStep& step = m_steps[m_next++];
        m_now = step.now == kAtWaitedFor ? when : step.now;
        // Held in a member, because the zone must last beyond this call, up to the next step that
        // sets one.
        if (step.zone) zone.emplace("TZ", *step.zone);  // the loop calls tzset
        chosen = step.stillChosen;
        return step.wake;
    }
    std::vector<std::time_t> waitedFor;
    bool chosen = true;
    std::optional<ScopedEnv> zone;

private:
    std::time_t m_now;
    std::vector<ClockStep> m_steps;
    std::size_t m_next = 0;
};

TEST_F(NotifyTest, TheDailyReminderTellsEachNewDayOnceWithWhatWasMissed) {
    StartServer("close");
    SetTodayForTesting(20261201);
    const std::string path = WriteEvents(dir, "days.evt",
                                         std::vector<CEventList::NewEvent>{
                                             {Birthday, 19801226, "Ann"},
                                             {Birthday, 19901227, "Bob"},
                                             {AnnualHideYears, 20000105, "Taxes"},
                                         });
    SetTodayForTesting(std::nullopt);
    struct Case {
        const char* name;
        std::time_t start;
        std::vector<ClockStep> steps;
        std::vector<DateCode> told;
        std::vector<std::time_t> waitedFor;  // the first waits, when they matter
        // Compared as a beginning only, so the empty default fits any body.
        const char* lastBodyStart = "";
    };
    using W = DailyWake;
    // When the clock is set back, the 26th has been told and the clock returns to the 25th at
    // 23:00. The loop waits for the start of the 26th again but does not tell it twice, and the
    // next day told is the 27th. In the case of the choice, a change that keeps it only renews the
    // same wait, while the one that drops it ends the loop with a step left over.
    const Case cases[] = {
        {"midnight passes", UtcTime(2026, 12, 25, 10), {{W::midnight}, {W::midnight}},
         {20261225, 20261226, 20261227}, {UtcTime(2026, 12, 26, 0), UtcTime(2026, 12, 27, 0)}},
        {"a suspend over three days", UtcTime(2026, 12, 25, 10), {{W::clockSet, UtcTime(2026, 12, 28, 9)}},
         {20261225, 20261228}, {UtcTime(2026, 12, 26, 0), UtcTime(2026, 12, 29, 0)},
         "Missed since Sat 26 Dec:\nSat 26 Dec: Ann (46 years)\nSun 27 Dec: Bob (36 years)\n"},
        {"the clock set back", UtcTime(2026, 12, 25, 10),
         {{W::midnight}, {W::clockSet, UtcTime(2026, 12, 25, 23)}, {W::midnight}, {W::midnight}},
         {20261225, 20261226, 20261227}, {UtcTime(2026, 12, 26, 0), UtcTime(2026, 12, 27, 0), UtcTime(2026, 12, 26, 0)}},
        {"a zone further east", UtcTime(2026, 12, 25, 23, 30), {{W::zoneChanged, UtcTime(2026, 12, 25, 23, 30), "JST-9"}},
         {20261225, 20261226}, {UtcTime(2026, 12, 26, 0), UtcTime(2026, 12, 26, 15)}},
        {"a zone further west", UtcTime(2026, 12, 26, 0, 30), {{W::zoneChanged, UtcTime(2026, 12, 26, 0, 30), "EST5"}},
         {20261226}, {UtcTime(2026, 12, 27, 0), UtcTime(2026, 12, 26, 5)}},
        {"the choice changes", UtcTime(2026, 12, 25, 10),
         {{W::choiceChanged, UtcTime(2026, 12, 25, 12)}, {W::midnight}, {W::choiceChanged, UtcTime(2026, 12, 26, 8), {}, false},
          {W::midnight}},
         {20261225, 20261226}, {UtcTime(2026, 12, 26, 0), UtcTime(2026, 12, 26, 0), UtcTime(2026, 12, 27, 0)}},
        {"the session ends", UtcTime(2026, 12, 25, 10), {{W::ended}, {W::midnight}}, {20261225}, {UtcTime(2026, 12, 26, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In TZ strings the sign is reversed, so "JST-9" is nine hours ahead of UTC. There 23:30
        // UTC on the 25th is 08:30 on the 26th, a new day, and the next midnight is 15:00 UTC. In
        // "EST5", 00:30 UTC on the 26th is still 19:30 on the 25th, so nothing is told and
        // midnight comes at 05:00 UTC.
        ScopedTimeZone utc("UTC0");
        ::unlink(record().c_str());
        ::unlink(profile().c_str());
        // The settings were deleted too, so each case begins with no last reminder and nothing
        // missed.
        ScriptedClock clock(c.start, c.steps);
        std::vector<DateCode> told;
        RunDailyLoop(clock, {[&](DateCode day) {
                                 told.push_back(day);
                                 // Notify fixes its child's date from this member, so the
                                 // notification speaks of the script's day and not of the real
                                 // one.
                                 today = day;
                                 EXPECT_EQ(Notify({path}).status, 0);
                             },
                             [&] { return clock.chosen; }});
        EXPECT_EQ(told, c.told);
        // Must hold before the range below is built, which would otherwise reach past the end of
        // the list.
        ASSERT_GE(clock.waitedFor.size(), c.waitedFor.size());
        EXPECT_EQ(std::vector<std::time_t>(clock.waitedFor.begin(), clock.waitedFor.begin() + c.waitedFor.size()),
                  c.waitedFor);
        const std::vector<Sent> sent = ReadRecord(record());
        ASSERT_EQ(sent.size(), c.told.size()) << "one notification for each day told";
        // rfind from position 0 can match only at the very beginning, so 0 means that the body
        // starts with this text.
        EXPECT_EQ(sent.back().body.rfind(c.lastBodyStart, 0), 0u) << sent.back().body;
        EXPECT_EQ(LastReminded(), c.told.back());
    }
}

// The real program, its standard output and error in files; exits as its own process.
pid_t StartProgram(const std::vector<std::string>& args, const std::string& busAddress, const std::string& out) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
        // Both streams share one open file and so one position in it, which keeps them from
        // overwriting each other.
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::vector<char*> argv{const_cast<char*>(YORVEL32_EXE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(YORVEL32_EXE, argv.data());
        ::_exit(127);
    }
    return pid;
}

// Its exit status once it has ended, or -1 (it is then ended) when it outlasts the wait.
int WaitForExit(pid_t pid, std::chrono::seconds wait) {
    // The steady clock is not moved by changes to the time of day.
    const auto until = std::chrono::steady_clock::now() + wait;
    int status = 0;
    // waitpid gives 0 while the process still runs, so the loop polls every 20 ms until it ends or
    // the time is up.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A process that died of a signal gives -1 as well. That sets a reminder that handles SIGTERM
    // and ends with 0 apart from one that is merely killed by it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(NotifyTest, TheDailyReminderTellsAtOnceRunsAloneAndEndsWithTheSession) {
    StartServer("close");
    const std::string path = WriteEvents(dir, "today.evt",
                                         std::vector<CEventList::NewEvent>{
                                             {AnnualHideYears, 20000000 + TodayDateCode() % 10000, "Carols"}});
    const AutostartPlaces places = AutostartPlacesFromEnvironment();
    struct Case {
        const char* name;
        std::function<void(pid_t)> end;
    };
    const Case cases[] = {
        {"SIGTERM", [](pid_t daily) { ::kill(daily, SIGTERM); }},
        {"SIGHUP", [](pid_t daily) { ::kill(daily, SIGHUP); }},
        {"the choice becomes off",
         [&](pid_t) { ASSERT_EQ(SetAtLoginChoice(places, YORVEL32_EXE, AtLoginChoice::off), std::nullopt); }},
        {"the bus goes", [&](pid_t) { ::kill(bus->pid(), SIGTERM); }},  // last: the bus is gone after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(record().c_str());
        // Set before the start and for each case anew, since the reminder ends when the choice is
        // off and one of the cases turns it off.
        ASSERT_EQ(SetAtLoginChoice(places, YORVEL32_EXE, AtLoginChoice::notify), std::nullopt);
        const pid_t daily = StartProgram({"--notify", "--daily", path}, address, dir.file("daily.out"));
        // Up to 1000 rounds of 20 ms, about 20 seconds, for the first notification to be noted.
        for (int i = 0; i < 1000 && ReadRecord(record()).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::vector<Sent> sent = ReadRecord(record());
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].summary, "Carols today");
        // A change in the autostart folder that keeps the choice keeps the reminder.
        WriteFileText((places.userDir / "other.desktop").string(), "[Desktop Entry]\nExec=other\n");

        const pid_t second = StartProgram({"--notify", "--daily", path}, address, dir.file("second.out"));
        // The second reminder finds the first one running, says so and ends with 0. The single
        // call in the record further down shows that it told nothing itself.
        EXPECT_EQ(WaitForExit(second, std::chrono::seconds(30)), 0);
        EXPECT_EQ(ReadFileText(dir.file("second.out")), "yorvel32: a daily reminder of yours is running already\n");
        // Gives the first reminder time to react to the change in the folder. If it wrongly took
        // that for the end of the choice, it would be gone by the next check.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(::waitpid(daily, nullptr, WNOHANG), 0) << "still waiting for the next day";
        // The maps file lists the files mapped into the process, so a module loaded by the waiting
        // process would appear there.
        EXPECT_EQ(ReadFileText("/proc/" + std::to_string(daily) + "/maps").find("yorvel32-notify.so"), std::string::npos)
            << "the module is loaded by the telling's own process only";
        EXPECT_EQ(ReadRecord(record()).size(), 1u);

        c.end(daily);
        EXPECT_EQ(WaitForExit(daily, std::chrono::seconds(30)), 0);
        // Neither the start nor any of the ways to end it may print a word.
        EXPECT_EQ(ReadFileText(dir.file("daily.out")), "");
    }
}

}  // namespace
