/*
 * Runs syncs as child processes on the event loop and turns their end into status text, a message
 * box or another run. Request launches at once or leaves its kind in m_pending; Launch starts the
 * child, and Finished takes the result, tells the document of a changed file and starts what is
 * pending from a later turn of the loop. RunAndWait joins the same queue: while m_pWaitLoop is set
 * no sync starts. A non-null m_pProcess is what counts as running, so Finished gives it up before
 * a next run can begin.
 */
#include "app/window/windowsync.h"

#include <utility>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include "app/terminal/arguments.h"
#include "document/eventsdoc.h"
#include "document/fielddialog.h"
#include "platform/core/path.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/messagebox.h"
#include "platform/qt/winapp.h"
#include "resources/resource.h"
#include "sync/resultline.h"
#include "sync/serversetting.h"

namespace {

constexpr const char* kNoModule = "The calendar server's module yorvel32-sync.so is not installed.";

// How long the window's end waits for a sync still running.
constexpr int kEndWaitMsec = 5000;

// More than any line the terminal form prints; the rest is dropped.
constexpr qint64 kMaxOutput = 64 * 1024;

std::string Bounded(QByteArray bytes) {
    if (bytes.size() > kMaxOutput) bytes.truncate(kMaxOutput);
    return bytes.toStdString();
}

// The last line that is not empty.
std::string LastLine(const std::string& text) {
    // For "a\nbc\r\n" end is 3 (the c) and start is 1, so the result is "bc". Text of line breaks
    // alone gives an empty string.
    const std::size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos) return {};
    const std::size_t start = text.rfind('\n', end);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return text.substr(from, end + 1 - from);
}

std::unique_ptr<QProcess> StartChild(const std::string& program, const std::vector<std::string>& arguments,
                                     const std::string& input) {
    auto process = std::make_unique<QProcess>();
    QStringList args;
    for (const std::string& a : arguments) args << QString::fromStdString(a);
    process->setProgram(QString::fromStdString(program));
    process->setArguments(args);
    process->start();
    // QProcess buffers what is written before the child is up. Closing the channel takes effect
    // after that data, so the child then reads end of input instead of waiting for more.
    process->write(input.data(), static_cast<qint64>(input.size()));
    process->closeWriteChannel();
    return process;
}

CWindowSync::Outcome OutcomeOf(QProcess& process) {
    CWindowSync::Outcome outcome;
    // A program that never started still has the exit status NormalExit, so error() is asked too.
    // A child killed at the time limit counts as crashed and gets -1 as well.
    const bool failed = process.error() == QProcess::FailedToStart || process.exitStatus() == QProcess::CrashExit;
    outcome.status = failed ? -1 : process.exitCode();
    outcome.out = Bounded(process.readAllStandardOutput());
    outcome.err = Bounded(process.readAllStandardError());
    // The child's own words come first; this sentence stands in only when it left none.
    if (outcome.status == -1 && outcome.err.empty())
        outcome.err = "The program " + process.program().toStdString() + " did not finish: " +
                      process.errorString().toStdString() + ".";
    return outcome;
}

// No password sends nothing, so the child meets end of input at once; an empty password still
// sends its line break.
std::string PasswordLine(const std::optional<std::string>& password) {
    return password ? *password + "\n" : std::string();
}

}  // namespace

std::string CWindowSync::Outcome::Line() const { return LastLine(out); }

// The prefix goes only when no space stands before the first ": ", that is, when it is a single
// word. In "yorvel32: The server" the colon is at 8 and the first space at 9, so 10 characters go;
// "Cannot open: x" stays whole.
std::string CWindowSync::Outcome::Sentence() const {
    std::string line = LastLine(err);
    // "yorvel32: The server ..." without the program's name.
    if (const std::size_t colon = line.find(": "); colon != std::string::npos && line.find(' ') > colon)
        line.erase(0, colon + 2);
    return line;
}

CWindowSync::CWindowSync(std::string program, std::string profilePath)
    : m_strProgram(std::move(program)), m_strProfile(std::move(profilePath)), m_pContext(std::make_unique<QObject>()) {}

// The signals are cut first because waitForFinished would otherwise emit finished and run Finished
// on an object being destroyed. The waits add up to about six seconds at most.
CWindowSync::~CWindowSync() {
    if (!m_pProcess) return;
    // The sync after a last save, at the window's end, is given a moment to finish.
    m_pProcess->disconnect();
    if (!m_pProcess->waitForFinished(kEndWaitMsec)) {
        m_pProcess->kill();
        m_pProcess->waitForFinished(1000);
    }
}

// Looked up anew at each use, since dialogs and child runs let the event loop turn in between.
// Null without an application, a template or a document of this class; callers must check.
CEventsDoc* CWindowSync::Document() const {
    CWinApp* app = AfxGetApp();
    CSingleDocTemplate* docTemplate = app ? app->GetDocTemplate() : nullptr;
    return docTemplate ? dynamic_cast<CEventsDoc*>(docTemplate->GetDocument()) : nullptr;
}

void CWindowSync::Request(Kind kind, const std::string& path) {
    if (IsRunning() || m_pWaitLoop) {
        // One slot holds whatever comes in meanwhile. An asked request replaces an automatic one,
        // never the reverse, so the user still gets the message box. The path is not kept: the
        // later run takes the document's name at that time.
        if (!m_pending || kind == Kind::asked) m_pending = kind;
        return;
    }
    Launch(kind, path);
}

void CWindowSync::StartTimer(std::chrono::milliseconds interval) {
    // Connected only on creation, so a second call changes the interval without doubling the
    // requests.
    if (!m_pTimer) {
        m_pTimer = std::make_unique<QTimer>();
        QObject::connect(m_pTimer.get(), &QTimer::timeout, m_pContext.get(), [this] { Request(Kind::automatic); });
    }
    m_pTimer->start(interval);
}

// Overwrites the state of the run under way, so it may be called only while none runs. False means
// that no child was started.
bool CWindowSync::Launch(Kind kind, const std::string& savedPath) {
    CEventsDoc* doc = Document();
    if (!doc) return false;
    const std::string path = savedPath.empty() ? doc->GetPathName() : savedPath;
    if (path.empty() || !calsync::LoadServerSetting(m_strProfile, path)) {
        if (kind == Kind::asked)
            AfxMessageBox((path.empty() ? std::string("The events are kept in step with no calendar server")
                                        : AfxGetFileName(path) + " is kept in step with no calendar server") +
                              "; set one with File > Calendar Server...",
                          MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Received events wait for the save, which asks for a sync of its own.
    if (kind == Kind::automatic && doc->IsModified()) return false;
    if (m_strProgram.empty()) {
        Report(kind, kNoModule);
        return false;
    }

    m_strPath = path;
    // Taken before the child starts; later, the child's write could already be in it and Finished
    // would see no change.
    m_before = FileIdentity::Of(path);
    m_running = kind;
    m_pProcess = StartChild(m_strProgram, {"--sync", path}, PasswordLine(m_password));
    QProcess* process = m_pProcess.get();
    QObject::connect(process, &QProcess::finished, process, [this, process] { Finished(OutcomeOf(*process)); });
    QObject::connect(process, &QProcess::errorOccurred, process, [this, process](QProcess::ProcessError error) {
        // A failed start emits no finished signal, so it is ended here. A crash emits both signals
        // and is left to finished, so the outcome is handled once.
        if (error == QProcess::FailedToStart) Finished(OutcomeOf(*process));
    });
    // Bound to the process, the timer goes with it when the child ends in time. A kill arrives at
    // Finished as status -1.
    QTimer::singleShot(kChildLimit, process, [process] { process->kill(); });
    // An automatic sync says nothing until its end.
    if (CWinApp* app = AfxGetApp(); kind == Kind::asked && app && app->m_pMainWnd)
        app->m_pMainWnd->SetMessageText("Synchronizing...");
    return true;
}

void CWindowSync::Finished(Outcome outcome) {
    if (!m_pProcess) return;
    m_pProcess.release()->deleteLater();  // this runs inside one of its signals
    CEventsDoc* doc = Document();
    const std::optional<FileIdentity> after = FileIdentity::Of(m_strPath);
    // The document may have taken another file while the child ran; it is told only if it still
    // has the synced path and that file changed.
    if (doc && after && after != m_before && AfxComparePath(doc->GetPathName(), m_strPath)) doc->SyncWrote(*after);
    if (m_pWaitLoop) m_pWaitLoop->quit();

    // Copied because the next Launch overwrites m_running before the deferred step could read it.
    const Kind kind = m_running;
    bool askAgain = false;
    if (outcome.status == 0) {
        const std::string line = outcome.Line();
        const std::optional<calsync::ResultCounts> counts = calsync::ParseResultLine(line);
        // Parsed counts are put into words, and an empty line is told as default counts. Any other
        // text is shown as it stands.
        const std::string told =
            counts || line.empty() ? calsync::StatusLine(counts.value_or(calsync::ResultCounts{})) : line;
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd) app->m_pMainWnd->SetMessageText(told);
    } else if (outcome.status == kExitPasswordNeeded) {
        // Only the first refusal leads to the prompt; after that the need is reported like a
        // failure.
        askAgain = !m_bAskedPassword;
        if (!askAgain) Report(kind, "The server's password is needed.");
    } else if (kind == Kind::asked || !m_pending) {
        // An automatic sync's failure is no news when another follows it at once (a save made
        // while it ran makes it fail, and asks for that one).
        Report(kind, outcome.Sentence());
    }
    // Dialogs wait until the child's signal has returned.
    QTimer::singleShot(0, m_pContext.get(), [this, kind, askAgain] {
        // With a password given, the same kind runs again, unless a request already waits: that
        // run sends the new password anyway.
        if (askAgain && AskPassword() && !m_pending) m_pending = kind;
        // Checked again because the password dialog runs an event loop, in which another sync or a
        // RunAndWait may have begun. What stays pending is then taken up at the end of that one.
        if (m_pending && !IsRunning() && !m_pWaitLoop) {
            const Kind next = *m_pending;
            m_pending.reset();
            Launch(next, {});
        }
    });
}

void CWindowSync::Report(Kind kind, const std::string& cause) const {
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd) app->m_pMainWnd->SetMessageText("Not synchronized: " + cause);
    if (kind == Kind::asked) AfxMessageBox(cause, MB_OK | MB_ICONEXCLAMATION);
}

bool CWindowSync::AskPassword() {
    // Set before the dialog opens, so a cancelled prompt also counts as the one for this run.
    m_bAskedPassword = true;
    std::string prompt = "The secret store holds no password for the calendar server";
    if (const auto setting = calsync::LoadServerSetting(m_strProfile, m_strPath))
        prompt = "Password for " + setting->user + " at " + setting->address + ":";
    std::string password;
    CFieldDialog dialog(IDD_PASSWORD);
    dialog.AddTextField(IDC_PASSWORD_PROMPT, &prompt);
    dialog.AddTextField(IDC_PASSWORD, &password);
    if (dialog.DoModal() != IDOK) {
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd)
            app->m_pMainWnd->SetMessageText("Not synchronized: no password was given.");
        return false;
    }
    m_password = password;
    return true;
}

CWindowSync::Outcome CWindowSync::RunAndWait(const std::vector<std::string>& arguments, const std::string& input) {
    if (m_strProgram.empty()) return Outcome{-1, {}, kNoModule};
    QEventLoop loop;
    m_pWaitLoop = &loop;  // from here syncs wait
    // Finished quits this loop, and its deferred step finds m_pWaitLoop set and starts nothing.
    if (IsRunning()) loop.exec();  // Finished ends it
    std::unique_ptr<QProcess> process = StartChild(m_strProgram, arguments, input);
    QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(process.get(), &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) loop.quit();
    });
    QTimer::singleShot(kChildLimit, &loop, [&] { process->kill(); });
    // Quitting a loop that is not yet running has no effect, so a child that is already over must
    // not be waited for.
    if (process->state() != QProcess::NotRunning) loop.exec();
    m_pWaitLoop = nullptr;
    // What was asked for meanwhile.
    QTimer::singleShot(0, m_pContext.get(), [this] {
        // The slot is emptied before the call, since Request may fill it again. Deferring this
        // lets the caller have its outcome first.
        if (m_pending) Request(*std::exchange(m_pending, std::nullopt));
    });
    return OutcomeOf(*process);
}
