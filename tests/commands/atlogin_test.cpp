// Options > At Login in the real window: the check mark reads the autostart entry each time the
// menu opens, the items write it, and a failure is a message box.
#include <filesystem>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>

#include <sys/inotify.h>
#include <unistd.h>

#include "app/terminal/atlogin.h"
#include "app/terminal/desktopentry.h"
#include "document/eventsdoc.h"
#include "model/eventlist.h"
#include "resources/resource.h"
#include "tests/commands/programwindow.h"

namespace fs = std::filesystem;

namespace {

// Both places an autostart entry can come from lie inside the test's home folder, so the tests can
// write, change and remove them freely. The user's entry takes the place of the system-wide one of
// the same name, which shows again once the user's is gone.
class AtLoginMenu : public ProgramWindowTest {
protected:
    fs::path userEntry() const { return fs::path(home.configDir()) / "autostart" / kAutostartFileName; }
    fs::path systemEntry() const { return fs::path(home.home()) / "etc-xdg/autostart" / kAutostartFileName; }

    // Makes the folder if needed and puts the fixed head of the entry before the given lines, so a
    // caller passes only Exec and the keys it wants to try.
    static void WriteEntry(const fs::path& path, const std::string& lines) {
        fs::create_directories(path.parent_path());
        WriteFileText(path.string(), "[Desktop Entry]\nType=Application\nName=Yorvel\n" + lines);
    }

    // The items' marks as the opened menu shows them: "off", "notify", "window", or "" for
    // anything but exactly one.
    std::string Checked() {
        // Opening the menu is what brings the marks up to date, so they are read between the
        // opening and CloseMenus.
        QMenu* menu = OpenMenuOf(ID_OPTIONS_ATLOGIN_OFF);
        std::string checked;
        int count = 0;
        for (unsigned id : {ID_OPTIONS_ATLOGIN_OFF, ID_OPTIONS_ATLOGIN_NOTIFY, ID_OPTIONS_ATLOGIN_WINDOW}) {
            if (Command(id)->isChecked()) {
                // The distance from the Off item is used as the choice, so the three command
                // numbers must follow one another in the order of AtLoginChoice.
                checked = AtLoginChoiceName(static_cast<AtLoginChoice>(id - ID_OPTIONS_ATLOGIN_OFF));
                ++count;
            }
        }
        // EXPECT and not ASSERT, so the menus are closed even when the check fails.
        EXPECT_NE(menu, nullptr);
        CloseMenus();
        return count == 1 ? checked : std::string();
    }

    // The base class is constructed first, so home is ready here, and the variable is set before a
    // test body starts the program.
    ScopedEnv systemDirs{"XDG_CONFIG_DIRS", home.home() + "/etc-xdg"};
};

// The steps build on each other. The system-wide entry of the first stays on disk throughout: the
// user's entry hides it in the second, still hides it in the third although it is switched off,
// and its removal in the last brings window back.
TEST_F(AtLoginMenu, TheMarkFollowsTheEntryChangedByHand) {
    ModalDriver driver;
    RunProgram([&] {
        EXPECT_EQ(Checked(), "off");
        struct Step {
            const char* name;
            std::function<void()> change;
            const char* expected;
        };
        const Step steps[] = {
            {"system-wide entry", [&] { WriteEntry(systemEntry(), "Exec=yorvel32\n"); }, "window"},
            {"user entry with --notify", [&] { WriteEntry(userEntry(), "Exec=/opt/y/yorvel32 --notify\n"); },
             "notify"},
            {"switched off in GNOME",
             [&] { WriteEntry(userEntry(), "Exec=yorvel32 --notify\nX-GNOME-Autostart-enabled=false\n"); }, "off"},
            {"user entry removed", [&] { fs::remove(userEntry()); }, "window"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.change();
            EXPECT_EQ(Checked(), step.expected);
        }
    });
    EXPECT_TRUE(driver.seen().empty());
}

// Opens of files in the user's autostart folder, counted by the kernel.
class OpenCounter {
public:
    // Reading must not block, as Take reads until nothing is left. The folder has to exist before
    // the watch is set, so an entry is written first.
    explicit OpenCounter(const fs::path& dir) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(::inotify_add_watch(m_fd, dir.c_str(), IN_OPEN), 0) << dir;
    }
    ~OpenCounter() { ::close(m_fd); }
    // The object owns the descriptor; a copy would close it a second time.
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    // The opens since the last call; the kernel counts an open repeated before a read as one.
    int Take() {
        int opens = 0;
        // The records are read in place through a cast pointer, so the buffer needs their
        // alignment.
        alignas(inotify_event) char buffer[4096];
        // One read can bring several records. The loop ends when read finds the queue empty and
        // returns -1.
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                opens += (event->mask & IN_OPEN) != 0;
                // A record is followed by len bytes of name, padding included, so the next one
                // starts after both.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opens;
    }

private:
    int m_fd;
};

TEST_F(AtLoginMenu, TheEntryIsReadWhenTheMenuOpensNotAtEveryIdlePass) {
    std::vector<StoredEvent> events;
    // Twenty-five birthdays, 1 to 25 June, leave a row to move to for each of the twenty presses
    // of Down.
    for (int i = 1; i <= 25; ++i) events.push_back({Birthday, 19600600 + i, "Person " + std::to_string(i)});
    PrepareFile("many.evt", events);
    WriteEntry(userEntry(), "Exec=yorvel32 --notify\n");
    ModalDriver driver;
    RunProgram([&] {
        // The watch starts after the entry was written and the program has come up, so neither is
        // counted.
        OpenCounter opens(userEntry().parent_path());
        ClickRow(0);
        int opened = 0;
        for (int i = 0; i < 20; ++i) {
            Press(Qt::Key_Down);
            QCoreApplication::processEvents();  // the idle pass after the key
            opened += opens.Take();             // each time: the kernel merges a repeated event
        }
        EXPECT_EQ(opened, 0) << "moving through the list reads no autostart entry";
        EXPECT_EQ(Checked(), "notify");
        // At least one, since how often the menu opens the file is not the point.
        EXPECT_GE(opens.Take(), 1) << "the menu shows the entry as it is now";
        WriteEntry(userEntry(), "Exec=yorvel32\n");
        EXPECT_EQ(Checked(), "window");
    });
    EXPECT_TRUE(driver.seen().empty());
}

TEST_F(AtLoginMenu, TheItemsWriteTheEntry) {
    ModalDriver driver;
    RunProgram([&] {
        const std::string exe = QCoreApplication::applicationFilePath().toStdString();
        ChooseMenuItem(ID_OPTIONS_ATLOGIN_NOTIFY);
        // The line is read back and split by the program's own functions, so the test fixes the
        // arguments and not how they are quoted.
        const auto exec = DesktopEntryValue(ReadFileText(userEntry().string()), "Exec");
        ASSERT_TRUE(exec);
        EXPECT_EQ(DesktopExecArguments(*exec), (std::vector<std::string>{exe, "--notify", "--daily"}));
        EXPECT_EQ(Checked(), "notify");

        ChooseMenuItem(ID_OPTIONS_ATLOGIN_WINDOW);
        EXPECT_EQ(Checked(), "window");

        ChooseMenuItem(ID_OPTIONS_ATLOGIN_OFF);
        // Off removes the file, and with no system-wide entry in this test nothing is left to
        // start the program.
        EXPECT_FALSE(fs::exists(userEntry()));
        EXPECT_EQ(Checked(), "off");
        EXPECT_FALSE(Doc()->IsModified()) << "a choice of the program, not of the event file";
    });
    EXPECT_TRUE(driver.seen().empty());
}

// With a plain file in its place the autostart folder cannot be made, so the entry cannot be
// written. The mark is read from the disk again and stays off, whatever item was chosen.
TEST_F(AtLoginMenu, AFailureIsAMessageBoxAndTheMarkStays) {
    // A file where the autostart folder should be.
    WriteFileText(userEntry().parent_path().string(), "");
    ModalDriver driver;
    driver.Answer(QMessageBox::Ok);
    RunProgram([&] {
        ChooseMenuItem(ID_OPTIONS_ATLOGIN_WINDOW);
        EXPECT_EQ(Checked(), "off");
    });
    ASSERT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(driver.seen()[0].title, "Yorvel");
    EXPECT_EQ(driver.seen()[0].icon, QMessageBox::Warning);
    // Only the folder's path is looked for, which leaves the rest of the wording free.
    EXPECT_TRUE(driver.seen()[0].text.contains(QString::fromStdString(userEntry().parent_path().string())))
        << driver.seen()[0].text.toStdString();
}

}  // namespace
