// File > Synchronize and the automatic syncs worked through the program's window, with a
// stand-in for the terminal's --sync that writes the file and answers as the real one does.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>

#include "app/terminal/listing.h"
#include "app/window/windowsync.h"
#include "document/eventsdoc.h"
#include "model/eventlist.h"
#include "platform/core/file.h"
#include "platform/qt/dlgtemplate.h"
#include "resources/resource.h"
#include "sync/serversetting.h"
#include "tests/commands/programwindow.h"
#include "tests/support/eventfiles.h"
#include "tests/support/widgetinput.h"

namespace {

const std::vector<StoredEvent> kFamily = {{Birthday, 19600603, "Mum"}, {Anniversary, 19900610, "Wedding"}};

// MODE (a file beside it) says what it does; each run appends its arguments and its first line
// of input, and counts itself. A run that starts while another runs is written to "overlaps".
constexpr const char* kStandIn = R"(#!/bin/bash
PATH=/usr/bin:/bin  # the test's own PATH is empty
d=$(dirname "$0")
[ -e "$d/busy" ] && echo "$*" >> "$d/overlaps"
touch "$d/busy"
trap 'rm -f "$d/busy"' EXIT
echo "$*" >> "$d/args"
IFS= read -r line || true
printf '%s\n' "$line" >> "$d/input"
echo $(( $(cat "$d/runs" 2>/dev/null || echo 0) + 1 )) > "$d/runs"
if [ "$1" = --contacts ]; then
    echo "Birthdays and anniversaries of $3 follow no address book."
    exit 0
fi
if [ "$1" = --server ]; then
    grep -qx slow "$d/mode" && sleep 0.3
    case $2 in
    off) echo "Events of $3 are kept in step with no calendar server." ;;
    *refuse*) echo "yorvel32: The server at $2 refused the user name or password." >&2; exit 1 ;;
    *) echo "Events of ${@: -1} are kept in step with the calendar \"Yorvel\" at $2cal/." ;;
    esac
    exit 0
fi
case $(cat "$d/mode") in
receive)
    if [ -e "$d/done" ]; then echo "Nothing to do."; exit 0; fi
    for _ in $(seq 500); do [ -e "$d/go" ] && break; sleep 0.01; done
    cp "$d/server.evt" "$d/next.evt" && mv "$d/next.evt" "$2"
    touch "$d/done"
    echo "Sent 0, received 1, removed 0 here and 0 there, 0 left alone." ;;
refuse)
    echo "yorvel32: The server at https://dav.example/ refused the user name or password." >&2
    exit 1 ;;
password)
    if [ -z "$line" ]; then echo "yorvel32: the password is asked for, as no secret store is running." >&2; exit 3; fi
    echo "Nothing to do." ;;
each)
    # server<N>.evt, when there is one, is what run N brings; it ends once "go" is there.
    n=$(cat "$d/runs")
    if [ ! -e "$d/server$n.evt" ]; then echo "Nothing to do."; exit 0; fi
    cp "$d/server$n.evt" "$d/next.evt" && mv "$d/next.evt" "$2"
    for _ in $(seq 500); do [ -e "$d/go" ] && break; sleep 0.01; done
    echo "Sent 0, received 1, removed 0 here and 0 there, 0 left alone." ;;
slow)
    sleep 0.3
    echo "Nothing to do." ;;
esac
)";

// For a modal: text typed into one field, then Enter.
std::function<void(QWidget*)> Typing(int field, const char* text) {
    return [=](QWidget* dialog) {
        dialog::Retype(dialog, field, text);
        dialog::PressEnter(dialog);
    };
}

class WindowSync : public ProgramWindowTest {
protected:
    // The stand-in made the sync's program, and a server set for the file.
    // The first paint's sync is asked for before the server is set, so the runs a test counts
    // are its own.
    void UseStandIn(const std::string& file, const char* mode) {
        ASSERT_TRUE(WaitFor([&] { return App()->Sync().HasStarted(); }));
        WriteFileText(dir.file("mode"), mode);
        WriteFileText(dir.file("sync.sh"), kStandIn);
        std::filesystem::permissions(dir.file("sync.sh"), std::filesystem::perms::owner_all);
        App()->Sync().SetProgram(dir.file("sync.sh"));
        ASSERT_TRUE(calsync::SaveServerSetting(Profile(), file,
                                               {"https://dav.example/", "ann", "https://dav.example/cal/", "Yorvel"}));
    }
    // Runs the event loop until pred holds or 10 seconds have gone.
    static bool WaitFor(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    bool WaitForSyncs() {
        // Past the end of a run its follower starts on the next turn of the loop.
        return WaitFor([&] {
            if (App()->Sync().IsRunning()) return false;
            QCoreApplication::processEvents();
            return !App()->Sync().IsRunning();
        });
    }
    std::string Text(const char* name) const {
        std::string text;
        AfxReadRegularFile(dir.file(name), text, 1 << 20);
        return text;
    }
    std::vector<std::string> OnDisk(const std::string& path) const {
        CEventList list;
        EXPECT_EQ(LoadEvents(path, list), std::nullopt);
        std::vector<std::string> messages;
        for (const EventEntry& e : list) messages.emplace_back(e.m_strMessage);
        std::sort(messages.begin(), messages.end());
        return messages;
    }
};

TEST_F(WindowSync, AnUnmodifiedWindowShowsWhatTheSyncBrought) {
    const std::string path = PrepareFile("family.evt", kFamily);
    WriteEvents(dir, "server.evt", std::vector<StoredEvent>{kFamily[0], kFamily[1], {Birthday, 19880612, "Phone"}});
    WriteFileText(dir.file("go"), "");
    ModalDriver driver;
    RunProgram([&] {
        UseStandIn(path, "receive");
        ChooseMenuItem(ID_FILE_SYNCHRONIZE);
        ASSERT_TRUE(WaitForSyncs());
        EXPECT_EQ(StatusText(), "Synchronized: 1 received.");
        ASSERT_TRUE(WaitFor([&] { return Rows().contains("Phone"); })) << "the window reads the file again";
        EXPECT_FALSE(Doc()->IsModified());
    });
    EXPECT_TRUE(driver.seen().empty());
    // Every run was a sync of the file.
    const std::string args = Text("args");
    ASSERT_FALSE(args.empty());
    for (std::size_t at = 0; at < args.size(); at = args.find('\n', at) + 1)
        EXPECT_EQ(args.substr(at, args.find('\n', at) - at), "--sync " + path);
}

// An edit made while the sync runs is neither overwritten by the sync's write nor does the
// save drop what the sync brought: the save merges, without asking.
TEST_F(WindowSync, EditsMadeDuringASyncAndWhatItBroughtBothSurviveTheSave) {
    const std::string path = PrepareFile("family.evt", kFamily);
    WriteEvents(dir, "server.evt", std::vector<StoredEvent>{kFamily[0], kFamily[1], {Birthday, 19880612, "Phone"}});
    ModalDriver driver;
    driver.Then([](QWidget* box) { PressKey(box, Qt::Key_Return); })  // delete Mum
        .Then(Typing(IDC_MESSAGE, "Dinner"));
    RunProgram([&] {
        UseStandIn(path, "receive");
        ChooseMenuItem(ID_FILE_SYNCHRONIZE);
        ASSERT_TRUE(App()->Sync().IsRunning());
        ClickRow(static_cast<int>(Rows().indexOf("Mum")));
        Press(Qt::Key_Delete);
        Press(Qt::Key_Insert);
        WriteFileText(dir.file("go"), "");
        ASSERT_TRUE(WaitForSyncs());
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_FALSE(Rows().contains("Phone")) << "received events wait for the save";
        EXPECT_EQ(OnDisk(path), (std::vector<std::string>{"Mum", "Phone", "Wedding"}));

        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(Doc()->IsModified());
        EXPECT_EQ(OnDisk(path), (std::vector<std::string>{"Dinner", "Phone", "Wedding"}));
        EXPECT_TRUE(Rows().contains("Phone"));
        ASSERT_TRUE(WaitForSyncs());
        EXPECT_EQ(StatusText(), "Synchronized.");
    });
    EXPECT_EQ(driver.seen().size(), 2u) << "no question about another program's version";
    EXPECT_EQ(Text("runs"), "2\n") << "the save asked for a sync of its own";
}

// Each sync over unsaved edits leaves the version the document last read as the merge's base,
// so the save keeps what every one of them brought.
TEST_F(WindowSync, TwoSyncsOverUnsavedEditsBothKeepWhatTheyBrought) {
    const std::string path = PrepareFile("family.evt", kFamily);
    const StoredEvent phone{Birthday, 19880612, "Phone"};
    WriteEvents(dir, "server1.evt", std::vector<StoredEvent>{kFamily[0], kFamily[1], phone});
    WriteEvents(dir, "server2.evt",
                std::vector<StoredEvent>{kFamily[0], kFamily[1], phone, {Birthday, 19910301, "Tablet"}});
    WriteFileText(dir.file("go"), "");
    ModalDriver driver;
    driver.Then(Typing(IDC_MESSAGE, "Dinner"));
    RunProgram([&] {
        UseStandIn(path, "each");
        Press(Qt::Key_Insert);
        for (int n = 0; n < 2; ++n) {
            ChooseMenuItem(ID_FILE_SYNCHRONIZE);
            ASSERT_TRUE(WaitForSyncs());
        }
        EXPECT_EQ(OnDisk(path), (std::vector<std::string>{"Mum", "Phone", "Tablet", "Wedding"}));
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(OnDisk(path), (std::vector<std::string>{"Dinner", "Mum", "Phone", "Tablet", "Wedding"}));
        ASSERT_TRUE(WaitForSyncs());
    });
    EXPECT_EQ(driver.seen().size(), 1u) << "no question about another program's version";
}

// A window that read the sync's version before the sync ended has nothing of it to merge.
TEST_F(WindowSync, AWindowThatReloadedBeforeTheSyncEndedSavesNoTwins) {
    const std::string path = PrepareFile("family.evt", kFamily);
    WriteEvents(dir, "server1.evt", std::vector<StoredEvent>{kFamily[0], kFamily[1], {Birthday, 19880612, "Phone"}});
    ModalDriver driver;
    driver.Then(Typing(IDC_MESSAGE, "Dinner"));
    RunProgram([&] {
        UseStandIn(path, "each");
        ChooseMenuItem(ID_FILE_SYNCHRONIZE);
        ASSERT_TRUE(WaitFor([&] { return Rows().contains("Phone"); }));
        ASSERT_TRUE(App()->Sync().IsRunning());
        WriteFileText(dir.file("go"), "");
        ASSERT_TRUE(WaitForSyncs());
        Press(Qt::Key_Insert);
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(OnDisk(path), (std::vector<std::string>{"Dinner", "Mum", "Phone", "Wedding"}));
        ASSERT_TRUE(WaitForSyncs());
    });
    EXPECT_EQ(driver.seen().size(), 1u);
}

TEST_F(WindowSync, TheSyncAfterASaveAsIsOfTheNewFile) {
    const std::string path = PrepareFile("family.evt", kFamily);
    const std::string copy = dir.file("copy.evt");
    ModalDriver driver;
    driver.ChooseFile(QString::fromStdString(copy));
    RunProgram([&] {
        UseStandIn(path, "slow");
        ASSERT_TRUE(calsync::SaveServerSetting(Profile(), copy,
                                               {"https://dav.example/", "ann", "https://dav.example/c2/", "Copy"}));
        ChooseMenuItem(ID_FILE_SAVE_AS);
        ASSERT_EQ(Doc()->GetPathName(), copy);
        ASSERT_TRUE(WaitForSyncs());
    });
    EXPECT_EQ(Text("args"), "--sync " + copy + "\n");
}

// The dialog's --server waits for the sync under way, and no sync starts while it runs.
TEST_F(WindowSync, TheServerDialogRunsNothingBesideASync) {
    const std::string path = PrepareFile("family.evt", kFamily);
    ModalDriver driver;
    driver.Then([](QWidget* dialog) {
        dialog::Retype(dialog, IDC_SERVER_ADDRESS, "https://other.example/");
        dialog::Retype(dialog, IDC_SERVER_PASSWORD, "s3cret-4711");
        dialog::PressEnter(dialog);
    });
    RunProgram([&] {
        UseStandIn(path, "slow");
        ChooseMenuItem(ID_FILE_SYNCHRONIZE);
        App()->Sync().Request(CWindowSync::Kind::automatic);  // waits for the one running
        ChooseMenuItem(ID_FILE_CALENDAR_SERVER);
        ASSERT_TRUE(WaitForSyncs());
    });
    EXPECT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(Text("overlaps"), "");
    EXPECT_NE(Text("args").find("--server https://other.example/"), std::string::npos);
}

TEST_F(WindowSync, AFailureIsAMessageWhenAskedForAndAStatusOtherwise) {
    const std::string path = PrepareFile("family.evt", kFamily);
    ModalDriver driver;
    driver.Answer(QMessageBox::Ok);
    RunProgram([&] {
        UseStandIn(path, "refuse");
        ChooseMenuItem(ID_FILE_SYNCHRONIZE);
        ASSERT_TRUE(WaitFor([&] { return driver.finished(); }));
        App()->Sync().Request(CWindowSync::Kind::automatic);
        ASSERT_TRUE(WaitForSyncs());
        EXPECT_EQ(StatusText(), "Not synchronized: The server at https://dav.example/ refused the user name or password.");
    });
    ASSERT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(driver.seen()[0].text, "The server at https://dav.example/ refused the user name or password.");
}

// Without a secret store the password is asked once per run and goes on the child's input.
TEST_F(WindowSync, APasswordIsAskedOnceAndGoesOnTheInputAlone) {
    const std::string path = PrepareFile("family.evt", kFamily);
    ModalDriver driver;
    driver.Then(Typing(IDC_PASSWORD, "s3cret-4711"));
    RunProgram([&] {
        UseStandIn(path, "password");
        ChooseMenuItem(ID_FILE_SYNCHRONIZE);
        ASSERT_TRUE(WaitFor([&] { return driver.finished(); }));
        ASSERT_TRUE(WaitForSyncs());
        EXPECT_EQ(StatusText(), "Synchronized.");
        App()->Sync().Request(CWindowSync::Kind::automatic);
        ASSERT_TRUE(WaitForSyncs());
    });
    EXPECT_EQ(driver.seen().size(), 1u);
    // Nothing on the input until the password was given, then the password each time.
    const std::string input = Text("input");
    const std::string given = "s3cret-4711\n";
    const std::size_t first = input.find(given);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(input.substr(0, first).find_first_not_of('\n'), std::string::npos);
    EXPECT_GE((input.size() - first) / given.size(), 2u);
    for (std::size_t at = first; at < input.size(); at += given.size()) EXPECT_EQ(input.substr(at, given.size()), given);
    EXPECT_EQ(Text("args").find("s3cret"), std::string::npos);
}

// The dialog runs the terminal's --server: a failure keeps it open with the terminal's sentence,
// the password goes on the input alone, and an empty address forgets the server.
TEST_F(WindowSync, TheServerDialogWorksAsTheTerminalForm) {
    const std::string path = PrepareFile("family.evt", kFamily);
    ModalDriver driver;
    const auto fill = [](const char* address, const char* password) {
        return [=](QWidget* dialog) {
            EXPECT_EQ(dialog::FieldText(dialog, IDC_SERVER_ADDRESS), "https://dav.example/");
            EXPECT_EQ(dialog::FieldText(dialog, IDC_SERVER_CALENDAR), "\"Yorvel\" at https://dav.example/cal/");
            EXPECT_EQ(dialog::Edit(dialog, IDC_SERVER_PASSWORD)->echoMode(), QLineEdit::Password);
            EXPECT_TRUE(dialog::Edit(dialog, IDC_SERVER_CALENDAR)->isReadOnly());
            dialog::Retype(dialog, IDC_SERVER_ADDRESS, address);
            dialog::Retype(dialog, IDC_SERVER_PASSWORD, password);
            dialog::PressEnter(dialog);
        };
    };
    driver.Then(fill("https://refuse.example/", "wrong-4711"))
        .Answer(QMessageBox::Ok)
        .Then([](QWidget* stillOpen) {
            EXPECT_EQ(dialog::FieldText(stillOpen, IDC_SERVER_ADDRESS), "https://refuse.example/");
            dialog::Retype(stillOpen, IDC_SERVER_ADDRESS, "https://other.example/");
            dialog::PressEnter(stillOpen);
        })
        .Then(fill("", ""));
    RunProgram([&] {
        UseStandIn(path, "slow");
        ChooseMenuItem(ID_FILE_CALENDAR_SERVER);
        EXPECT_EQ(StatusText(),
                  QString::fromStdString("Events of " + path + " are kept in step with the calendar \"Yorvel\" at "
                                         "https://other.example/cal/."));
        ASSERT_TRUE(WaitForSyncs());
        ChooseMenuItem(ID_FILE_CALENDAR_SERVER);
        EXPECT_EQ(StatusText(), QString::fromStdString("Events of " + path + " are kept in step with no calendar server."));
    });
    ASSERT_EQ(driver.seen().size(), 4u);
    EXPECT_EQ(driver.seen()[1].text, "The server at https://refuse.example/ refused the user name or password.");
    const std::string args = Text("args");
    EXPECT_EQ(args.find("wrong-4711"), std::string::npos);
    EXPECT_NE(Text("input").find("wrong-4711"), std::string::npos);
}

// The address-book box does what --contacts on|off does, once the server is set, with the
// password on the input; left as it was, it runs nothing.
TEST_F(WindowSync, TheAddressBookBoxRunsTheContactsChoice) {
    const std::string path = PrepareFile("family.evt", kFamily);
    ModalDriver driver;
    const auto toggle = [](bool checkedBefore, const char* password) {
        return [=](QWidget* dialog) {
            auto* box = qobject_cast<QCheckBox*>(AfxFindDlgItem(dialog, IDC_SERVER_CONTACTS));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->isChecked(), checkedBefore);
            EXPECT_EQ(box->text(), "&Birthdays and anniversaries from the address books");
            dialog::Click(dialog, IDC_SERVER_CONTACTS);
            dialog::Retype(dialog, IDC_SERVER_PASSWORD, password);
            dialog::PressEnter(dialog);
        };
    };
    driver.Then(toggle(false, "s3cret-4711")).Then(toggle(true, "")).Then([](QWidget* dialog) {
        dialog::PressEnter(dialog);  // nothing changed
    });
    RunProgram([&] {
        UseStandIn(path, "slow");
        ASSERT_TRUE(WaitForSyncs());
        ChooseMenuItem(ID_FILE_CALENDAR_SERVER);
        ASSERT_TRUE(WaitForSyncs());
        calsync::ServerSetting following = *calsync::LoadServerSetting(Profile(), path);
        following.contacts = true;
        ASSERT_TRUE(calsync::SaveServerSetting(Profile(), path, following));
        ChooseMenuItem(ID_FILE_CALENDAR_SERVER);
        ASSERT_TRUE(WaitForSyncs());
        ChooseMenuItem(ID_FILE_CALENDAR_SERVER);
        ASSERT_TRUE(WaitForSyncs());
    });
    ASSERT_EQ(driver.seen().size(), 3u);
    const std::string args = Text("args");
    std::vector<std::string> steps;  // what the dialogs ran, the syncs left out
    for (std::size_t at = 0; at < args.size(); at = args.find('\n', at) + 1)
        if (std::string line = args.substr(at, args.find('\n', at) - at); !line.starts_with("--sync "))
            steps.push_back(line);
    // The server step too, since a password was typed; the last dialog changed nothing.
    EXPECT_EQ(steps, (std::vector<std::string>{"--server https://dav.example/ --user ann " + path,
                                               "--contacts on " + path, "--contacts off " + path}));
    EXPECT_EQ(args.find("s3cret-4711"), std::string::npos);
    EXPECT_NE(Text("input").find("s3cret-4711\ns3cret-4711"), std::string::npos)
        << "the typed password goes to --server and to --contacts on";
}

TEST_F(WindowSync, RequestsWhileOneRunsMakeOneMore) {
    const std::string path = PrepareFile("family.evt", kFamily);
    RunProgram([&] {
        UseStandIn(path, "slow");
        for (int n = 0; n < 3; ++n) App()->Sync().Request(CWindowSync::Kind::automatic);
        ASSERT_TRUE(WaitForSyncs());
    });
    EXPECT_EQ(Text("runs"), "2\n");
}

}  // namespace
