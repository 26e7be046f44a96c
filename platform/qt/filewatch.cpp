/*
 * Funnels file and folder notices into one single-shot timer and calls the owner back only when it
 * runs out. Watch sets the path, OnChange and CallBackIn start the timer, and its timeout renews
 * the watches before the callback runs.
 */
#include "platform/qt/filewatch.h"

#include <QFileInfo>

#include "platform/qt/qstringconv.h"

namespace {
// Long enough to take a writer's create, write and rename as one change.
constexpr int kSettleMsec = 250;
}  // namespace

CFileWatch::CFileWatch(std::function<void()> onSettled) : m_onSettled(std::move(onSettled)) {
    m_settle.setSingleShot(true);
    QObject::connect(&m_settle, &QTimer::timeout, &m_watcher, [this] {
        // Renewed first, so a change made while the callback runs is noticed as well.
        RenewWatches();
        m_onSettled();
    });
    QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_watcher, [this] { OnChange(); });
    QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_watcher, [this] { OnChange(); });
}

void CFileWatch::Watch(const std::string& path) {
    if (path == m_strPath)
        return;
    // A countdown begun for the old path must not call back for the new one.
    m_settle.stop();
    if (const QStringList watched = m_watcher.files() + m_watcher.directories(); !watched.isEmpty())
        m_watcher.removePaths(watched);
    m_strPath = path;
    RenewWatches();
}

void CFileWatch::CallBackIn(int msec) {
    if (!m_strPath.empty())
        m_settle.start(msec);
}

void CFileWatch::OnChange() {
    if (!m_strPath.empty())
        m_settle.start(kSettleMsec);  // restarted by every change of the burst
}

void CFileWatch::RenewWatches() {
    if (m_strPath.empty())
        return;
    const QString file = AfxPathToQString(m_strPath);
    const QString folder = QFileInfo(file).absolutePath();
    if (!m_watcher.directories().contains(folder) && QFileInfo::exists(folder))
        m_watcher.addPath(folder);
    if (!m_watcher.files().contains(file) && QFileInfo::exists(file))
        m_watcher.addPath(file);
}
