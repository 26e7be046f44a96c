#pragma once

#include <functional>
#include <string>

#include <QFileSystemWatcher>
#include <QTimer>

// Calls back once a burst of changes to one file has settled: written in place, removed, or
// replaced by a rename over it. The folder is watched as well as the file, because a file
// renamed into place is a new inode that a watch on the old one never sees. The callback only
// learns that something may have changed; comparing what is on disk is its business.
class CFileWatch {
public:
    explicit CFileWatch(std::function<void()> onSettled);
    CFileWatch(const CFileWatch&) = delete;
    CFileWatch& operator=(const CFileWatch&) = delete;

    // Watches this full path from now on; an empty one stops watching.
    void Watch(const std::string& path);
    // Calls back again after msec, whether or not anything changes meanwhile.
    void CallBackIn(int msec);

private:
    void OnChange();
    // A watch lapses when its inode goes (the file replaced, the folder put back by a sync);
    // both are renewed at every call back.
    void RenewWatches();

    std::function<void()> m_onSettled;
    std::string m_strPath;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};
