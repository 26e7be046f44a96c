// Files dropped on the live main window, built by the program's own start-up: the drop is
// taken at once, the files are opened afterwards, in turn, into the one document, each with
// the save prompt when it is needed; a failed or cancelled open does not stop the rest, and
// nothing is taken while a modal window is open.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/window/eventsapp.h"
#include "model/eventlist.h"
#include "platform/core/recentfilelist.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/document.h"
#include "platform/qt/framewnd.h"
#include "resources/resource.h"
#include "ui/eventsview.h"
#include "tests/support/eventfiles.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testenv.h"

namespace {

// What a file manager offers for a file.
constexpr Qt::DropActions kActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// What the window answered to one drag that ends in a drop.
struct DropAnswer {
    bool enterAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

std::unique_ptr<QMimeData> FileUrls(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const std::string& p : paths)
        urls.append(p.find("://") != std::string::npos ? QUrl(QString::fromStdString(p))
                                                         : QUrl::fromLocalFile(QString::fromStdString(p)));
    data->setUrls(urls);
    return data;
}

// Runs the event loop until done() holds or the time is up.
bool SettleUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void Settle(int ms) {
    SettleUntil([] { return false; }, ms);
}

class DragDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every event listed, whatever its date, so the rows show which file is open.
        WriteFileText(home.configDir() + "/app_tests.INI", "[Event Codes]\nShow All=1\n");
        app.InitNames();
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(Frame(), nullptr);
        ASSERT_TRUE(WaitExposed());
        a = WriteEvents("a.evt", "Alice");
        b = WriteEvents("b.evt", "Bob");
        c = WriteEvents("c.evt", "Carol");
    }
    void TearDown() override {
        if (CFrameWnd* frame = Frame())
            frame->DestroyWindow();
        app.CloseAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool WaitExposed() {
        return SettleUntil([this] { return Frame()->windowHandle() && Frame()->windowHandle()->isExposed(); });
    }
    CFrameWnd* Frame() const { return app.m_pMainWnd; }
    CDocument* Doc() const { return app.GetDocTemplate()->GetDocument(); }
    std::string WriteEvents(const std::string& name, const std::string& message) const {
        return ::WriteEvents(dir, name, {{Birthday, 19700101, message}});
    }
    std::vector<std::string> RecentFiles() const {
        std::vector<std::string> names;
        for (int i = 0; i < app.m_pRecentFileList->GetSize(); ++i)
            if (!(*app.m_pRecentFileList)[i].empty())
                names.push_back((*app.m_pRecentFileList)[i]);
        return names;
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        const CListCtrl& list = static_cast<CEventsView*>(Frame()->GetActiveView())->m_listEvents;
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows.push_back(list.GetItemText(i, 4));
        return rows;
    }
    // The document is what it was at the start: nothing has been opened.
    void ExpectNothingOpened() const {
        EXPECT_EQ(Doc()->GetPathName(), "");
        EXPECT_EQ(Doc()->GetTitle(), "Untitled");
        EXPECT_TRUE(RecentFiles().empty());
    }

    // A drag over the middle of the view, through the window as the desktop delivers it:
    // the enter, and later the move and the drop. An enter that is refused ends the drag.
    QPoint DropPoint() const {
        QWidget* view = Frame()->centralWidget();
        return view->mapTo(Frame(), view->rect().center());
    }
    bool DragEnter(const QMimeData& data, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QDragEnterEvent enter(DropPoint(), kActions, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(Frame()->windowHandle(), &enter);
        if (!enter.isAccepted()) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(Frame()->windowHandle(), &leave);
        }
        return enter.isAccepted();
    }
    DropAnswer DropNow(const QMimeData& data, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QDragMoveEvent move(DropPoint(), kActions, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(Frame()->windowHandle(), &move);
        QDropEvent drop(DropPoint(), kActions, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(Frame()->windowHandle(), &drop);
        return {true, drop.isAccepted(), drop.dropAction()};
    }
    DropAnswer Drop(const QMimeData& data, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        if (!DragEnter(data, keys))
            return {};
        return DropNow(data, keys);
    }
    bool Opened(const std::string& path) {
        return SettleUntil([&] { return Doc()->GetPathName() == path; });
    }

    ScopedUserHome home;
    // No real database tool is started by the registration of the start-up.
    ScopedEnv dataDirs{"XDG_DATA_DIRS", home.home() + "/none"};
    ScopedEnv path{"PATH", home.home() + "/none"};
    ScopedTempDir dir;
    CEventsApp app;
    std::string a, b, c;
};

TEST_F(DragDropTest, ThreeFilesOpenInTurnAfterTheDropHasReturned) {
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(SettleUntil([&] { return QApplication::activeWindow() == &other; }));

    // A place that is no local file has no name to open: it is passed over.
    const auto data = FileUrls({a, "https://example.org/shared.evt", b, c});
    // Shift asks for a move; we only read the files, so the original must stay where it is.
    const DropAnswer answer = Drop(*data, Qt::ShiftModifier);
    EXPECT_TRUE(answer.enterAccepted);
    EXPECT_TRUE(answer.dropAccepted);
    EXPECT_EQ(answer.dropAction, Qt::CopyAction);
    ExpectNothingOpened();  // queued: the drop returns before the first open

    ASSERT_TRUE(Opened(c));
    EXPECT_EQ(Doc()->GetTitle(), "c.evt");
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Rows(), std::vector<std::string>{"Carol"});
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{c, b, a}));
    EXPECT_EQ(QApplication::activeWindow(), Frame());
}

TEST_F(DragDropTest, TheSavePromptIsAskedForEachOpenThatNeedsIt) {
    // Cancel keeps the unsaved events and passes a over; No drops them for b; c then opens
    // without a question, the document being clean.
    Doc()->SetModifiedFlag();
    ModalDriver driver;
    driver.Answer(QMessageBox::Cancel).Answer(QMessageBox::No);
    const auto data = FileUrls({a, b, c});
    ASSERT_TRUE(Drop(*data).dropAccepted);

    ASSERT_TRUE(Opened(c));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(driver.texts(), (QStringList{"Save changes to Untitled?", "Save changes to Untitled?"}));
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{c, b}));
    EXPECT_EQ(Rows(), std::vector<std::string>{"Carol"});
}

TEST_F(DragDropTest, AFailedOpenDoesNotStopTheNextFile) {
    struct Case {
        const char* name;
        std::string middle;
        QString message;
        std::vector<std::string> recent;  // besides c at the top
    };
    const std::string missing = dir.file("gone.evt");
    const std::string cut = dir.file("cut.evt");
    WriteFileBytes(cut, ReadFileBytes(TestDataPath("cut_in_record.evt")));
    const Case cases[] = {
        {"missing", missing, QString::fromStdString(missing + " was not found."), {a}},
        {"cut in a record", cut, "Unexpected file format.", {a}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        app.OnFileNew();
        for (int i = app.m_pRecentFileList->GetSize() - 1; i >= 0; --i)
            app.m_pRecentFileList->Remove(i);

        ModalDriver driver;
        driver.Answer(QMessageBox::Ok);
        const auto data = FileUrls({a, k.middle, c});
        ASSERT_TRUE(Drop(*data).dropAccepted);
        ASSERT_TRUE(Opened(c));
        EXPECT_TRUE(driver.finished());
        EXPECT_EQ(driver.texts(), QStringList{k.message});
        std::vector<std::string> recent{c};
        recent.insert(recent.end(), k.recent.begin(), k.recent.end());
        EXPECT_EQ(RecentFiles(), recent);
        EXPECT_EQ(Rows(), std::vector<std::string>{"Carol"});
    }
}

TEST_F(DragDropTest, DropsWithoutALocalFileAreRefused) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QMimeData>()> data;
        bool acceptFiles;
    };
    const Case cases[] = {
        {"text only",
         [] {
             auto d = std::make_unique<QMimeData>();
             d->setText("/tmp/a.evt");
             return d;
         },
         true},
        {"a remote place only", [] { return FileUrls({"https://example.org/a.evt"}); }, true},
        {"no url at all", [] { return FileUrls({}); }, true},
        {"drops switched off", [this] { return FileUrls({a}); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Frame()->DragAcceptFiles(k.acceptFiles);
        const auto data = k.data();
        EXPECT_FALSE(Drop(*data).enterAccepted);
        Settle(50);
        ExpectNothingOpened();
    }
}

TEST_F(DragDropTest, NoDropIsTakenWhileAModalWindowIsOpen) {
    const auto data = FileUrls({a, b});
    ModalDriver driver;
    // The about box is open over the window while the whole drag happens.
    driver.Then([&](QWidget* about) {
        EXPECT_FALSE(DragEnter(*data));
        qobject_cast<QDialog*>(about)->reject();
    });
    Frame()->ExecuteCommand(ID_APP_ABOUT);
    ASSERT_TRUE(driver.finished());

    // The drag came in before the box opened; the drop comes while it is open.
    ASSERT_TRUE(DragEnter(*data));
    driver.Then([&](QWidget* about) {
        EXPECT_FALSE(DropNow(*data).dropAccepted);
        qobject_cast<QDialog*>(about)->reject();
    });
    Frame()->ExecuteCommand(ID_APP_ABOUT);
    ASSERT_TRUE(driver.finished());
    Settle(300);
    ExpectNothingOpened();
}

TEST_F(DragDropTest, FilesTakenJustBeforeAModalWindowWaitForItToClose) {
    const auto data = FileUrls({a, b});
    ASSERT_TRUE(Drop(*data).dropAccepted);
    // The about box opens before the event loop gets to the dropped files.
    ModalDriver driver;
    driver.Then([&](QWidget* about) {
        Settle(300);
        EXPECT_EQ(Doc()->GetPathName(), "") << "nothing opened under the modal window";
        qobject_cast<QDialog*>(about)->reject();
    });
    Frame()->ExecuteCommand(ID_APP_ABOUT);
    ASSERT_TRUE(driver.finished());
    ASSERT_TRUE(Opened(b));
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{b, a}));
}

}  // namespace
