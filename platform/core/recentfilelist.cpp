/*
 * Holds file paths in a fixed number of slots, newest first, moves them to and from one section of
 * a settings file, and turns them into menu text. The constructor sets the slot count and nothing
 * here changes it; an empty string marks a free slot. Add, Remove and ReadList finish with
 * Changed, which gives the list a new stamp. GetMenuText takes its text from GetDisplayName, which
 * shortens long paths with Abbreviate.
 */
#include "platform/core/recentfilelist.h"

#include <algorithm>

#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "platform/core/profileedit.h"

namespace {

// The key for entry number n: the format's "%d" replaced by n. Done by hand so a format from
// elsewhere can never reach printf.
std::string EntryKey(const std::string& format, int n) {
    std::string key = format;
    const auto pos = key.find("%d");
    // Only the first "%d" is replaced, so "File%d" with 3 gives "File3"; a format without it comes
    // back unchanged.
    if (pos != std::string::npos)
        key.replace(pos, 2, std::to_string(n));
    return key;
}

// "/a/b.txt" gives "/a", "/b.txt" gives "/", and a path without a slash gives an empty string.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "/first/.../last/name" within maxLen, the name whole; "/.../name" when the first folder does
// not fit; empty when not even that fits.
std::string Abbreviate(const std::string& path, std::size_t maxLen) {
    if (path.size() <= maxLen)
        return path;
    std::vector<std::string> folders;
    std::size_t pos = 0;
    while (true) {
        const auto slash = path.find('/', pos);
        if (slash == std::string::npos)
            break;
        // Doubled slashes add no empty folder; after the loop pos stands just behind the last
        // slash, at the name.
        if (slash > pos)
            folders.push_back(path.substr(pos, slash - pos));
        pos = slash + 1;
    }
    const std::string tail = "/" + path.substr(pos);
    const std::string ellipsis = "/...";
    std::string head;
    std::size_t first = 0;  // folders before this index are in head
    if (!folders.empty() && 1 + folders[0].size() + ellipsis.size() + tail.size() <= maxLen) {
        head = "/" + folders[0];
        first = 1;
    }
    if (head.size() + ellipsis.size() + tail.size() > maxLen)
        return {};
    std::string middle;
    // Folders nearest the name come first, and the loop stops at the first that does not fit, so
    // those kept are neighbours. "/home/user/docs/letters/a.txt" with maxLen 24 gives
    // "/home/.../letters/a.txt", 23 long; "/docs" would make it 28.
    for (std::size_t i = folders.size(); i > first; --i) {
        const std::string candidate = "/" + folders[i - 1] + middle;
        if (head.size() + ellipsis.size() + candidate.size() + tail.size() > maxLen)
            break;
        middle = candidate;
    }
    return head + ellipsis + middle + tail;
}

}  // namespace

CRecentFileList::CRecentFileList(unsigned nStart, std::string section, std::string entryFormat,
                                 int nSize, int nMaxDispLen)
    : m_nStart(nStart),
      m_strSectionName(std::move(section)),
      m_strEntryFormat(std::move(entryFormat)),
      m_nMaxDisplayLength(nMaxDispLen),
      m_arrNames(static_cast<std::size_t>(std::max(nSize, 0))) {
    // A new list takes a stamp of its own too.
    Changed();
}

void CRecentFileList::Changed() {
    // One counter serves all lists, so no two changes get the same stamp, whichever list they
    // happen in.
    static unsigned long long s_nLastStamp = 0;  // one thread runs everything
    m_nChangeStamp = ++s_nLastStamp;
}

void CRecentFileList::Add(const std::string& pathName) {
    const std::string full = AfxFullPath(pathName);
    if (full.empty() || m_arrNames.empty())
        return;
    // The same file found above the last place moves up; otherwise the last entry falls off,
    // which is also right when the last entry is that file.
    std::size_t from = m_arrNames.size() - 1;
    for (std::size_t i = 0; i + 1 < m_arrNames.size(); ++i) {
        if (!m_arrNames[i].empty() && AfxComparePath(m_arrNames[i], full)) {
            from = i;
            break;
        }
    }
    // Runs from the back so that no entry is overwritten before it has moved. With a, b, c, d,
    // adding c gives c, a, b, d; adding e gives e, a, b, c.
    for (std::size_t i = from; i > 0; --i)
        m_arrNames[i] = std::move(m_arrNames[i - 1]);
    m_arrNames[0] = full;
    Changed();
}

void CRecentFileList::Remove(int nIndex) {
    if (nIndex < 0 || nIndex >= GetSize())
        return;
    m_arrNames.erase(m_arrNames.begin() + nIndex);
    // The free slot added at the end keeps the slot count as it was.
    m_arrNames.emplace_back();
    Changed();
}

void CRecentFileList::ReadList(const std::string& profilePath) {
    for (int i = 0; i < GetSize(); ++i) {
        // Slots count from 0 but keys from 1; a missing key leaves its slot empty.
        m_arrNames[static_cast<std::size_t>(i)] = GetPrivateProfileString(
            m_strSectionName, EntryKey(m_strEntryFormat, i + 1), "", profilePath);
    }
    Changed();
}

void CRecentFileList::WriteList(const std::string& profilePath) const {
    CProfileEdit edit;
    WriteList(edit);
    edit.Apply(profilePath);
}

void CRecentFileList::WriteList(CProfileEdit& edit) const {
    // Must come before the writes, or it would delete them too; it also clears keys whose slots
    // are now empty.
    edit.WriteString(m_strSectionName, std::nullopt, std::nullopt);
    for (int i = 0; i < GetSize(); ++i) {
        const std::string& name = m_arrNames[static_cast<std::size_t>(i)];
        if (!name.empty())
            edit.WriteString(m_strSectionName, EntryKey(m_strEntryFormat, i + 1), name);
    }
}

bool CRecentFileList::GetDisplayName(std::string& strName, int nIndex,
                                     const std::string& currentDir, bool bAtLeastName) const {
    if (nIndex < 0 || nIndex >= GetSize())
        return false;
    const std::string& path = m_arrNames[static_cast<std::size_t>(nIndex)];
    if (path.empty())
        return false;
    const std::string name = AfxGetFileName(path);
    if (!currentDir.empty() && AfxComparePath(FolderOf(path), currentDir)) {
        strName = name;
        return true;
    }
    // A negative limit counts as 0; cast directly, it would become huge and nothing would be
    // shortened.
    const std::size_t maxLen = static_cast<std::size_t>(std::max(m_nMaxDisplayLength, 0));
    strName = Abbreviate(path, maxLen);
    // Without bAtLeastName a name over the limit leaves strName empty, yet the result is true,
    // since the entry exists.
    if (strName.empty() && (bAtLeastName || name.size() <= maxLen))
        strName = name;
    return true;
}

std::string CRecentFileList::GetMenuText(int nIndex, const std::string& currentDir) const {
    std::string display;
    if (!GetDisplayName(display, nIndex, currentDir))
        return {};
    std::string text = "&" + std::to_string(m_nStart + static_cast<unsigned>(nIndex)) + " ";
    for (const char c : display) {
        text += c;
        if (c == '&')
            text += '&';  // "&&" shows one ampersand instead of marking a key
    }
    return text;
}
