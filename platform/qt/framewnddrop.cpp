// Files dropped on the frame. The drop is answered at once, so the dragging program is not
// kept waiting on our save prompts; the files are opened once the event loop is back.
#include "platform/qt/framewnd.h"

#include <utility>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/qt/qstringconv.h"
#include "platform/qt/winapp.h"

namespace {
// We only read the files: a move would let the dragging program delete the original.
Qt::DropAction ReadOnlyAction(const QDropEvent* event) {
    const Qt::DropActions possible = event->possibleActions();
    if (possible & Qt::CopyAction)
        return Qt::CopyAction;
    if (possible & Qt::LinkAction)
        return Qt::LinkAction;
    return event->proposedAction();
}
}  // namespace

std::vector<std::string> CFrameWnd::AcceptableDrop(const QDropEvent* event) const {
    std::vector<std::string> files;
    // The main window takes nothing while a dialog or message box of ours is open.
    if (!acceptDrops() || m_bDestroying || AfxIsModal())
        return files;
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        // Only files this machine can open by name; remote places have no path to open.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.push_back(AfxPathFromQString(url.toLocalFile()));
    }
    return files;
}

void CFrameWnd::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void CFrameWnd::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptableDrop(event).empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(ReadOnlyAction(event));
    event->accept();
}

void CFrameWnd::dropEvent(QDropEvent* event) {
    std::vector<std::string> files = AcceptableDrop(event);
    if (files.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(ReadOnlyAction(event));
    event->accept();
    const bool bQueued = !m_droppedFiles.empty();
    m_droppedFiles.insert(m_droppedFiles.end(), files.begin(), files.end());
    // A modal window may open after the drop was taken; its dialog may be working on the
    // document, so the opens wait until it has gone.
    if (!bQueued)
        AfxRunWhenNoModal(this, [this] { OpenDroppedFiles(); });
}

void CFrameWnd::OpenDroppedFiles() {
    if (m_droppedFiles.empty())
        return;
    const std::vector<std::string> files = std::exchange(m_droppedFiles, {});
    try {
        OnDropFiles(files);
    } catch (...) {
        // The opens report their own failures; nothing may reach Qt's event loop.
    }
}

void CFrameWnd::OnDropFiles(const std::vector<std::string>& files) {
    const QPointer<CFrameWnd> self(this);
    ActivateFrame();
    for (const std::string& file : files) {
        // A save prompt runs the event loop: the session may end or the window go meanwhile.
        CWinApp* app = AfxGetApp();
        if (!self || self->IsDestroying() || !app || app->IsEndingSession())
            return;
        try {
            app->OpenDocumentFile(file);
        } catch (...) {
            // Reported by the open; the next file is opened all the same.
        }
    }
}
