#pragma once

#include <string>
#include <vector>

class CProfileEdit;

// The most recently used files, newest first, without gaps, each a full path.
class CRecentFileList {
public:
    // nStart: the first menu number; entryFormat: the key format, "File%d" numbered from 1.
    CRecentFileList(unsigned nStart, std::string section, std::string entryFormat, int nSize,
                    int nMaxDispLen = 30);

    int GetSize() const { return static_cast<int>(m_arrNames.size()); }
    const std::string& operator[](int nIndex) const { return m_arrNames.at(nIndex); }

    // Puts the file first; the same file (AfxComparePath) further down moves up instead of
    // standing twice; the last entry falls off a full list.
    void Add(const std::string& pathName);
    // Removes entry nIndex; those below move up and the last becomes empty.
    void Remove(int nIndex);

    void ReadList(const std::string& profilePath);
    // Deletes the section, then writes each non-empty entry under its number, as one edit.
    void WriteList(const std::string& profilePath) const;
    // The same writes added to an edit that may hold others.
    void WriteList(CProfileEdit& edit) const;

    // The menu's name for entry nIndex: the file name alone when the file lies in currentDir,
    // otherwise the path shortened to nMaxDispLen characters keeping the file name whole.
    // False for an empty entry.
    bool GetDisplayName(std::string& strName, int nIndex, const std::string& currentDir,
                        bool bAtLeastName = true) const;
    // "&1 " and the display name with every "&" doubled; empty for an empty entry.
    std::string GetMenuText(int nIndex, const std::string& currentDir) const;

    unsigned m_nStart;
    std::string m_strSectionName;
    std::string m_strEntryFormat;
    int m_nMaxDisplayLength;

private:
    std::vector<std::string> m_arrNames;
};
