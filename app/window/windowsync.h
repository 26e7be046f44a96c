#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/file.h"

class CEventsDoc;
class QEventLoop;
class QObject;
class QProcess;
class QTimer;

// The window's syncs with the calendar server. Each runs this program's own terminal form
// (--sync FILE) as a child on the event loop, so the window loads no network code and never
// waits; the child writes the file, which the document reads again when it is unmodified (its
// reload of a change on disk) and merges into its next save when it is not. The password, when
// the secret store has none, goes to the child's standard input, never on its command line.
//
// One child at a time: a request while a sync or a RunAndWait runs is run after it, once. An automatic sync (after
// a save, after the first paint, every 15 minutes) tells its end in the status bar; one the
// user asked for shows a failure's cause in a message box.
class CWindowSync {
public:
    enum class Kind { automatic, asked };
    // The result of one run of the terminal form.
    struct Outcome {
        int status = -1;  // the exit status; -1 when it did not start, crashed or took too long
        std::string out;
        std::string err;
        // out's last line: the terminal's result.
        std::string Line() const;
        // err's last line without the program's name: the sentence the terminal prints.
        std::string Sentence() const;
    };

    CWindowSync(std::string program, std::string profilePath);
    ~CWindowSync();
    CWindowSync(const CWindowSync&) = delete;
    CWindowSync& operator=(const CWindowSync&) = delete;

    // A sync of the document's file, now or after the one running. An automatic one is left
    // out when the file has no server, has no name yet or has unsaved changes (its save asks
    // for one); one asked for says why it cannot run. path, when given, is the file's name
    // (a save's, which the document takes only once the save has returned).
    void Request(Kind kind, const std::string& path = {});
    // Automatic syncs every interval from now on.
    void StartTimer(std::chrono::milliseconds interval);
    // Whether the automatic syncs have begun: the first paint's sync has been asked for.
    bool HasStarted() const { return m_pTimer != nullptr; }
    bool IsRunning() const { return m_pProcess != nullptr; }
    // The program run as the child: this program, or a stand-in for tests; none runs while it
    // is empty.
    void SetProgram(std::string program) { m_strProgram = std::move(program); }

    // The terminal form with these arguments and input, waited for with the window still
    // painting (a modal dialog is open meanwhile): for File > Calendar Server... A sync under
    // way ends first, as both would change the file's sync state.
    Outcome RunAndWait(const std::vector<std::string>& arguments, const std::string& input);

    // Set by the server dialog or asked for once per run; kept in memory alone.
    std::optional<std::string> m_password;
    // Longest a child may take before it is ended.
    static constexpr std::chrono::seconds kChildLimit{120};

private:
    CEventsDoc* Document() const;
    bool Launch(Kind kind, const std::string& path);
    void Finished(Outcome outcome);
    // A failure: its cause in the status bar, and in a message box when the user asked.
    void Report(Kind kind, const std::string& cause) const;
    // The password asked for once per run; false when the user gave none.
    bool AskPassword();

    std::string m_strProgram;
    std::string m_strProfile;
    std::unique_ptr<QObject> m_pContext;  // what runs later goes with this object
    std::unique_ptr<QProcess> m_pProcess;
    std::unique_ptr<QTimer> m_pTimer;
    Kind m_running = Kind::automatic;
    std::optional<Kind> m_pending;
    QEventLoop* m_pWaitLoop = nullptr;  // RunAndWait's, while it runs
    // Of the run under way: the file and its version as the child found it.
    std::string m_strPath;
    std::optional<FileIdentity> m_before;
    bool m_bAskedPassword = false;
};
