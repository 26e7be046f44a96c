#include "platform/core/commandline.h"

namespace {

bool IsKnownFlag(const std::string& word) {
    return word == "p" || word == "pt" || word == "dde" || word == "Embedding" ||
           word == "Automation";
}

// "-" always starts a flag. "/" also starts every absolute path here, so "/word" is a flag
// only when the word is one of ours or holds no further "/": "/home/anna/x.evt" stays a file
// name, while "/p" and an unknown "/P" are flags (the latter ignored). A file directly in the
// root folder ("/x.evt") therefore reads as a flag unless it follows "--".
bool IsFlag(const std::string& arg) {
    if (arg.empty())
        return false;
    if (arg[0] == '-')
        return true;
    if (arg[0] != '/')
        return false;
    const std::string word = arg.substr(1);
    return IsKnownFlag(word) || word.find('/') == std::string::npos;
}

}  // namespace

void CCommandLineInfo::ParseParam(const std::string& param, bool bFlag, bool bLast) {
    if (bFlag) {
        // Exactly as written: "P" or "DDE" are not ours and are ignored.
        if (param == "pt") {
            m_nShellCommand = FilePrintTo;
        } else if (param == "p") {
            m_nShellCommand = FilePrint;
        } else if (param == "dde") {
            m_nShellCommand = FileDDE;
        } else if (param == "Embedding") {
            m_bRunEmbedded = true;
            m_bShowSplash = false;
        } else if (param == "Automation") {
            m_bRunAutomated = true;
            m_bShowSplash = false;
        }
    } else if (m_strFileName.empty()) {
        m_strFileName = param;
    } else if (m_nShellCommand == FilePrintTo && m_nPrintToParams < 3) {
        std::string* const targets[] = {&m_strPrinterName, &m_strDriverName, &m_strPortName};
        *targets[m_nPrintToParams++] = param;
    }

    if (bLast) {
        if (m_nShellCommand == FileNew && !m_strFileName.empty())
            m_nShellCommand = FileOpen;
        m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
    }
}

void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& args) {
    // After "--" every argument is a file name, so "-odd.evt" and "/top.evt" can be opened.
    struct Param {
        std::string text;
        bool flag;
    };
    std::vector<Param> params;
    bool endOfFlags = false;
    for (const std::string& arg : args) {
        if (!endOfFlags && arg == "--") {
            endOfFlags = true;
        } else if (!endOfFlags && IsFlag(arg)) {
            params.push_back({arg.substr(1), true});
        } else {
            params.push_back({arg, false});
        }
    }
    for (std::size_t i = 0; i < params.size(); ++i)
        info.ParseParam(params[i].text, params[i].flag, i + 1 == params.size());
}
