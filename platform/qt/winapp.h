#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "platform/core/shellchannel.h"
#include "platform/qt/cmdtarget.h"

class CCommandLineInfo;
class CDocument;
class CFrameWnd;
class CProfileEdit;
class CRecentFileList;
class CShellServer;
class CSingleDocTemplate;
class QObject;
class QSessionManager;
class QTimer;
class QWidget;

// The application object. It is a static object built before main, so its constructor
// touches nothing of Qt; AfxWinMain makes the QApplication, forms the names and runs
// InitInstance, the event loop and ExitInstance. Settings go to the private settings file
// named after the executable.
class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* pszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Names from the running executable and the string table: the title (string
    // AFX_IDS_APP_TITLE, else the executable's base name), the base name, the settings file.
    // Needs the QCoreApplication; AfxWinMain calls it before InitInstance.
    void InitNames();

    virtual bool InitInstance();
    // Work nobody waits for, such as the desktop registration: run once the main window has
    // painted for the first time, so it is no part of the start the user sees, or at the end
    // of the run when the window never painted (a hand-over, a print, a failed start).
    void RunAfterFirstPaint(std::function<void()> work);
    // The settings of the framework (the recent-file list, the preview pages), then the
    // exit code of the event loop.
    virtual int ExitInstance();
    // The event loop until the main window has gone, then ExitInstance.
    virtual int Run();

    int GetProfileInt(const char* section, const char* key, int nDefault) const;
    std::string GetProfileString(const char* section, const char* key, const char* pszDefault = "") const;
    bool WriteProfileInt(const char* section, const char* key, int nValue) const;
    // A null key deletes the section; a null value deletes the key.
    bool WriteProfileString(const char* section, const char* key, const char* value) const;

    // The recent-file list of nMaxMRU entries (none for 0) and the preview page count.
    void LoadStdProfileSettings(unsigned nMaxMRU = 4);
    // The application's own exit settings (AddExitSettings), the recent-file list and the
    // preview page count, written as one edit of the settings file.
    void SaveStdProfileSettings();
    // Where an application adds the settings it writes at the end; they go into the same
    // edit as the framework's, ahead of them.
    virtual void AddExitSettings(CProfileEdit& edit);

    // Takes the template over and reads its document string.
    void AddDocTemplate(std::unique_ptr<CSingleDocTemplate> pTemplate);
    CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate.get(); }

    // The name made a full path, then opened into the one document. Null on failure.
    virtual CDocument* OpenDocumentFile(const std::string& fileName);
    virtual void AddToRecentFileList(const std::string& pathName);
    // The save prompt of every document: false when the user cancelled.
    bool SaveAllModified();
    void CloseAllDocuments();

    // The Open (bOpenFileDialog) or Save As dialog for the template's file type, starting
    // from fileName; on OK fileName holds the chosen full path.
    virtual bool DoPromptFileName(std::string& fileName, bool bOpenFileDialog,
                                  CSingleDocTemplate* pTemplate);

    // The template's file type made known to the desktop by the registrar the application
    // set (AfxSetShellRegistrar); bCompat also gives the type its icons.
    void RegisterShellFileTypes(bool bCompat = false);

    // Answers open and print requests on the per-user shell channel named after the
    // executable, unless another running instance already does; ProcessShellCommand then
    // hands the command line over to that one.
    void EnableShellOpen();
    CShellServer* GetShellServer() const { return m_pShellServer.get(); }
    // Stops answering and gives the channel up.
    void DisableShellOpen();
    // The shell's command texts: [open("name")], [print("name")],
    // [printto("name","printer","driver","port")] and [activate()]; anything else does
    // nothing. False when the text was not understood.
    // The activation is the sender's launcher's, for bringing the window forward.
    virtual bool OnDDECommand(const std::string& command, const ShellActivation& activation = {});
    // Requests taken from the channel and not yet carried out; more are refused.
    static constexpr std::size_t kMaxShellRequests = 16;
    // Restored when minimised, shown, raised and activated, as far as the window manager lets
    // a program that has no input of its own come forward: with the activation a launcher gave
    // the sender, a desktop that prevents focus stealing lets it.
    void BringMainWindowToFront(const ShellActivation& activation = {});

    // The arguments after the program's own name, as the file system spells them.
    void ParseCommandLine(CCommandLineInfo& info) const;
    // Carries the command line out: File New, or the open of the named file; a print request
    // opens the file in a hidden window, prints nothing and ends (false). False also when no
    // main window or document results, which ends the start, and when another instance owns
    // the channel and has taken the open (or the bare start) over, or refused it, or never
    // answered while it lived: this instance never becomes a second window beside it.
    virtual bool ProcessShellCommand(CCommandLineInfo& info);

    // An update pass over the main window's command surface, soon: many requests before the
    // event loop gets to it make one pass.
    void RequestIdleUpdate();
    virtual void OnIdleUpdate();
    // The main window is going; ends the event loop when Run is in it.
    void OnMainWindowDestroyed(CFrameWnd* pFrame);

    // The end of the session without the user at the keyboard (SIGTERM, SIGHUP, the session
    // manager's end): unsaved changes go to a recovery file, never over the user's file; then
    // every event loop ends and ExitInstance writes the settings and the recent-file list.
    void EndSession();
    // The session manager asks whether the session may end. With bMayAsk the save prompt,
    // whose Cancel refuses the end (false); without it nobody can answer, so unsaved changes
    // go to a recovery file.
    bool QueryEndSession(bool bMayAsk);
    void OnCommitDataRequest(QSessionManager& manager);
    // Input after the session manager's request: the session goes on (a checkpoint, or the
    // end was cancelled), so the answer to that prompt no longer covers what follows.
    void OnUserInput() { m_bSessionCommitted = false; }
    bool IsEndingSession() const { return m_bEndingSession; }

    // A modified document written (safe save, mode 0600) to a new file beside the settings
    // file, or where that folder cannot be written in the state folder
    // ($XDG_STATE_HOME/<exe>) or the home folder, and recorded in the settings for the next
    // start; the document keeps its path name, the recent-file list is untouched. The new
    // file's path, or empty when nothing was modified or no place could take it.
    std::string SaveRecoveryFile();
    // Recovery files of earlier runs that the user has not been told about yet: those
    // recorded, then any found in those three folders that were never told (their record
    // could not be written).
    std::vector<std::string> GetPendingRecoveryFiles() const;
    // Tells the user in a message box naming each file where recovered events are, and
    // records each one told, so that it is told once. A notice the session's end closes is
    // told again at the next start. InitInstance calls it once the main window is there.
    void ShowRecoveryNotice();
    // A file SaveRecoveryFile wrote: one of its names in one of its folders.
    bool IsRecoveryFile(const std::string& path) const;
    // The file whose events a recovery file keeps; empty when unknown, or path is none.
    std::string GetRecoveryOrigin(const std::string& path) const;
    // A recovery file whose events are now safe elsewhere: removed, with its records and its
    // place in the recent-file list. Any other path is left alone.
    void RemoveRecoveryFile(const std::string& path);
    // How long a settings edit waits for another process's: briefly once the session ends.
    std::chrono::milliseconds ProfileLockWait() const;

    // Command handlers of the framework.
    void OnFileNew();
    void OnFileOpen();
    void OnOpenRecentFile(unsigned nID);
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
    void OnAppExit();

    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdTable commandTable;

    std::string m_pszAppName;
    std::string m_pszExeName;
    std::string m_pszProfileName;
    CFrameWnd* m_pMainWnd = nullptr;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    int m_nNumPreviewPages = 0;

protected:
    int m_nExitCode = 0;  // of the event loop

private:
    static const CmdEntry commandEntries[];
    // A command from the channel, before it is acknowledged: queued (true) unless the
    // program is ending or the queue is full.
    bool OnShellCommand(const ShellRequest& request);
    // Carries the queued requests out in turn, once no dialog or message box is open.
    void RunShellRequests();
    void ScheduleShellRequests();
    void RunWorkAfterFirstPaint();
    // The channel belongs to a running instance: the open (or the bare start) is handed to it.
    bool HandOverToRunningInstance(const CCommandLineInfo& info);

    std::string m_strGivenAppName;
    std::unique_ptr<CSingleDocTemplate> m_pDocTemplate;
    QPointer<QTimer> m_pIdleTimer;
    QPointer<QObject> m_pInputFilter;
    std::unique_ptr<CShellServer> m_pShellServer;
    bool m_bShellChannelTaken = false;  // another instance answered on the channel
    // The launcher's, read before Qt takes DESKTOP_STARTUP_ID out of the environment.
    ShellActivation m_launchActivation;
    bool m_bHandedOver = false;         // the command line went to it; this start ends
    std::deque<ShellRequest> m_shellRequests;
    bool m_bShellRequestsScheduled = false;
    QPointer<QObject> m_pShellRequestContext;  // the queue's timers die with the application
    bool m_bInEventLoop = false;
    std::vector<std::function<void()>> m_afterFirstPaint;
    QPointer<QObject> m_pFirstPaintWatch;
    bool m_bFirstPaintDone = false;
    // The recent-file menu texts, formed when the list's change stamp moves: forming them
    // looks at the folders, which must not happen on every update pass.
    std::vector<std::string> m_recentMenuTexts;
    unsigned long long m_nRecentMenuStamp = 0;
    bool m_bEndingSession = false;
    // The user answered the session manager's save prompt; the end that follows asks nothing.
    bool m_bSessionCommitted = false;

    friend int AfxWinMain(int& argc, char** argv, bool bEndProcess);
    // SIGTERM and SIGHUP, the session manager's requests: for the run of AfxWinMain.
    void InstallSessionHandlers();
    void RemoveSessionHandlers();
    void MarkRecoveryFileTold(const std::string& path) const;
    QPointer<QObject> m_pSignalWatcher;
    QPointer<QObject> m_pQuitFilter;
};

// The one application object.
CWinApp* AfxGetApp();

// The window a new dialog or message box belongs to: the modal window on top, else the shown
// main window, else the active window (null when there is none).
QWidget* AfxGetModalOwner();

// True while a dialog or a message box is open, or work the window waits for runs (a
// CModalWork lives): the window then takes no command, drop, reload or shell request.
bool AfxIsModal();
// Holds the window as a modal window does for as long as it lives, for work that runs the
// event loop before or without a dialog of its own.
class CModalWork {
public:
    CModalWork();
    ~CModalWork();
    CModalWork(const CModalWork&) = delete;
    CModalWork& operator=(const CModalWork&) = delete;
};

// Runs work from the event loop once no dialog or message box is open (a look every 100 ms
// while one is), unless context has gone by then.
void AfxRunWhenNoModal(QObject* context, std::function<void()> work);

// Writes the desktop's entries for a document type; the application provides it, as the
// desktop's files are its business rather than the framework's.
using AfxShellRegistrar = void (*)(const CSingleDocTemplate& docTemplate, const std::string& appName,
                                   bool bCompat);
void AfxSetShellRegistrar(AfxShellRegistrar registrar);

// The framework's main routine: makes the QApplication unless one exists, forms the names,
// runs InitInstance and then Run; after a failed InitInstance the main window is destroyed
// and ExitInstance's result returned. argc must outlive the call (Qt keeps a reference).
// With bEndProcess the process ends there with that code, once the settings are written, the
// documents closed and the channel given up, and output flushed: Qt's teardown (its D-Bus
// thread, the session manager's and the display's goodbyes) and the static destructors
// leave nothing the user keeps, and any of them can hold up the end while waiting on a peer.
int AfxWinMain(int& argc, char** argv, bool bEndProcess = false);
