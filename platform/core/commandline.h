#pragma once

#include <string>
#include <vector>

// What the command line asks for.
class CCommandLineInfo {
public:
    enum { FileNew = 0, FileOpen = 1, FilePrint = 2, FilePrintTo = 3, FileDDE = 4 };

    virtual ~CCommandLineInfo() = default;

    // One argument, without its leading "-" or "/" when bFlag; bLast for the final one.
    virtual void ParseParam(const std::string& param, bool bFlag, bool bLast);

    bool m_bShowSplash = true;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    int m_nShellCommand = FileNew;
    std::string m_strFileName;
    std::string m_strPrinterName;
    std::string m_strDriverName;
    std::string m_strPortName;

private:
    int m_nPrintToParams = 0;
};

// Fills info from the arguments after the program's own name; the first "--" ends the flags.
void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& args);
