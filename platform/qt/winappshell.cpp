// CWinApp's shell side: the command line, the registration of the document type, and the
// channel through which a second start hands its request to the running window, with the
// queue that holds requests while a dialog is open.
#include "platform/qt/winapp.h"

#include <iostream>

#include <QApplication>

#include "platform/core/commandline.h"
#include "platform/core/fwids.h"
#include "platform/core/path.h"
#include "platform/core/shellchannel.h"
#include "platform/core/shellcommand.h"
#include "platform/core/shellhandover.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/document.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/qstringconv.h"
#include "platform/qt/shellserver.h"
#include "platform/qt/windowactivation.h"

namespace {
AfxShellRegistrar g_shellRegistrar = nullptr;
}  // namespace

void AfxSetShellRegistrar(AfxShellRegistrar registrar) { g_shellRegistrar = registrar; }


void CWinApp::RegisterShellFileTypes(bool bCompat) {
    if (m_pDocTemplate && g_shellRegistrar)
        g_shellRegistrar(*m_pDocTemplate, m_pszAppName, bCompat);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) const {
    std::vector<std::string> args;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        args.push_back(AfxPathFromQString(arguments[i]));
    ::ParseCommandLine(info, args);
}

bool CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
    if (HandOverToRunningInstance(info))
        return false;
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        // Nothing is ever printed: the file is opened hidden, joins the recent files, and the
        // start ends. A file that cannot be opened has been reported; the start ends as well.
        if (m_pDocTemplate && m_pDocTemplate->OpenDocumentFile(AfxFullPath(info.m_strFileName), false)) {
            if (m_pMainWnd)
                m_pMainWnd->ExecuteCommand(ID_FILE_PRINT_DIRECT);
        }
        return false;
    case CCommandLineInfo::FileDDE:
        // The shell that sends requests by conversation is not this desktop's: start as
        // without arguments, so the window is there to answer open requests.
    case CCommandLineInfo::FileNew:
    default:
        OnFileNew();
        return m_pMainWnd != nullptr;
    }
}


void CWinApp::EnableShellOpen() {
    if (m_pShellServer)
        return;
    const std::optional<std::string> path = ShellChannelPath(m_pszExeName);
    if (!path)
        return;
    auto server = std::make_unique<CShellServer>(m_pszExeName, *path,
                                                 [this](const ShellRequest& request) { return OnShellCommand(request); });
    if (server->Listen())
        m_pShellServer = std::move(server);
    else
        m_bShellChannelTaken = server->IsTaken();
}

void CWinApp::DisableShellOpen() { m_pShellServer.reset(); }

bool CWinApp::HandOverToRunningInstance(const CCommandLineInfo& info) {
    if (!m_bShellChannelTaken)
        return false;
    // Print requests run in a process of their own: handed over, they would end the window.
    const std::optional<std::string> request = ShellRequestForCommandLine(info);
    const std::optional<std::string> path = ShellChannelPath(m_pszExeName);
    if (!request || !path)
        return false;
    CShellPatience patience = CShellPatience::OfAStart([] { std::cerr << kShellWaitingText << std::endl; });
    while (m_bShellChannelTaken) {
        switch (ShellHandOver(*path, m_pszExeName, {*request, m_launchActivation}, patience)) {
        case ShellHandOverResult::kTaken:
            m_bHandedOver = true;
            return true;
        case ShellHandOverResult::kRefused:
            std::cerr << ShellSendFailureText(ShellSendResult::kRefused, m_pszExeName, *path) << '\n';
            m_bHandedOver = true;
            m_nExitCode = 1;
            return true;
        case ShellHandOverResult::kNoAnswer:
            std::cerr << kShellNoAnswerText << '\n';
            m_bHandedOver = true;
            m_nExitCode = 1;
            return true;
        case ShellHandOverResult::kNoWindow:
            if (patience.IsOver()) {  // the channel changed hands all along: stop trying
                std::cerr << kShellNoAnswerText << '\n';
                m_bHandedOver = true;
                m_nExitCode = 1;
                return true;
            }
            // The holder has gone meanwhile: the channel is this instance's to take, unless
            // another start took it first.
            m_bShellChannelTaken = false;
            EnableShellOpen();
            break;
        }
    }
    return false;
}

bool CWinApp::OnShellCommand(const ShellRequest& request) {
    // Nothing is taken once the program is ending (a print request or the session's end): a
    // queued open would make the window again, or ask its save prompt with nobody to answer.
    if (m_bEndingSession || (m_pMainWnd && m_pMainWnd->IsDestroying()))
        return false;
    ShellRequest queued{request.command.substr(0, kShellCommandLimit), request.activation};
    // A text nobody understands is acknowledged and dropped; it takes no place in the queue.
    if (!ParseShellCommand(queued.command))
        return true;
    if (m_shellRequests.size() >= kMaxShellRequests)
        return false;
    m_shellRequests.push_back(std::move(queued));
    ScheduleShellRequests();
    return true;
}

void CWinApp::ScheduleShellRequests() {
    if (m_bShellRequestsScheduled)
        return;
    if (!m_pShellRequestContext)
        m_pShellRequestContext = new QObject(QCoreApplication::instance());
    m_bShellRequestsScheduled = true;
    AfxRunWhenNoModal(m_pShellRequestContext, [this] { RunShellRequests(); });
}

void CWinApp::RunShellRequests() {
    // A request's save prompt runs the event loop: what arrives meanwhile joins the queue and
    // is carried out by this same pass, in turn.
    while (!m_shellRequests.empty() && !AfxIsModal()) {
        if (m_bEndingSession || !m_pMainWnd || m_pMainWnd->IsDestroying()) {
            m_shellRequests.clear();  // a print ended the window, or the session ends
            break;
        }
        const ShellRequest request = std::move(m_shellRequests.front());
        m_shellRequests.pop_front();
        try {
            OnDDECommand(request.command, request.activation);
        } catch (...) {
            // The open reports its own failures; nothing may reach Qt's event loop.
        }
    }
    m_bShellRequestsScheduled = false;
    if (!m_shellRequests.empty())
        ScheduleShellRequests();
}

void CWinApp::BringMainWindowToFront(const ShellActivation& activation) {
    if (!m_pMainWnd)
        return;
    m_pMainWnd->setWindowState(m_pMainWnd->windowState() & ~Qt::WindowMinimized);
    m_pMainWnd->show();
    m_pMainWnd->raise();
    AfxActivateWindow(m_pMainWnd, activation);
}

bool CWinApp::OnDDECommand(const std::string& command, const ShellActivation& activation) {
    const std::optional<ShellCommand> request = ParseShellCommand(command);
    if (!request)
        return false;
    if (request->kind == ShellCommand::kActivate) {
        BringMainWindowToFront(activation);
        return true;
    }
    if (request->kind == ShellCommand::kOpen) {
        BringMainWindowToFront(activation);
        OpenDocumentFile(request->fileName);
        return true;
    }
    // Print and print-to: nothing is printed. The file is opened (after the save prompt),
    // the window hidden, and closing the document ends the program. An open that fails or
    // is cancelled has been reported (or chosen) already; the window then stays as it was
    // and the program goes on.
    CDocument* doc = OpenDocumentFile(request->fileName);
    if (!doc)
        return true;
    // The file already open is not read again and so asks nothing: its unsaved changes get
    // their question here, before closing would drop them.
    if (!doc->SaveModified())
        return true;
    if (m_pMainWnd) {
        m_pMainWnd->hide();
        m_pMainWnd->ExecuteCommand(ID_FILE_PRINT_DIRECT);
    }
    doc->OnCloseDocument();
    return true;
}
