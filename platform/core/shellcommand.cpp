/*
 * Takes apart, quotes and rewrites the bracketed command texts passed to a running window. Parse
 * serves both ParseShellCommand, which hands out only the command, and ShellCommandWithFullPath,
 * which also needs the place of the file name so that it can swap just that part. QuotedPart
 * undoes the escapes that QuoteShellArgument puts in, so a quoted name reads back unchanged.
 * Nothing is kept between calls.
 */
#include "platform/core/shellcommand.h"

#include "platform/core/commandline.h"
#include "platform/core/path.h"

namespace {

constexpr std::string_view kOpenPrefix = "[open(\"";
constexpr std::string_view kActivateText = "[activate()]";

// The quoted text from pos up to its closing double quote, escapes undone; pos then stands
// on that quote.
std::optional<std::string> QuotedPart(std::string_view text, std::size_t& pos) {
    std::string part;
    for (std::size_t i = pos; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            pos = i;
            return part;
        }
        // Steps onto the escaped character, so an escaped quote is pushed below and not taken for
        // the closing one. A backslash before any other character fails this test and is pushed
        // itself.
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\'))
            ++i;
        part.push_back(text[i]);
    }
    return std::nullopt;
}

struct Prefix {
    std::string_view text;
    ShellCommand::Kind kind;
};
// The parenthesis is part of each prefix, so the print entry cannot match a printto text and the
// order of the entries does not matter.
constexpr Prefix kPrefixes[] = {
    {kOpenPrefix, ShellCommand::kOpen},
    {"[print(\"", ShellCommand::kPrint},
    {"[printto(\"", ShellCommand::kPrintTo},
};

// The command, and where its file name lies in the text (between the first quotes).
struct Parsed {
    ShellCommand command;
    // Offsets into the raw text, escapes still in place; nameEnd is the closing quote. For
    // [open("a.txt")] they are 7 and 12.
    std::size_t nameBegin = 0, nameEnd = 0;
};

std::optional<Parsed> Parse(std::string_view text) {
    Parsed parsed;
    if (text.starts_with(kActivateText)) {
        parsed.command.kind = ShellCommand::kActivate;
        return parsed;
    }
    for (const Prefix& prefix : kPrefixes) {
        if (!text.starts_with(prefix.text))
            continue;
        ShellCommand& command = parsed.command;
        command.kind = prefix.kind;
        std::size_t pos = prefix.text.size();
        parsed.nameBegin = pos;
        auto name = QuotedPart(text, pos);
        if (!name)
            return std::nullopt;
        parsed.nameEnd = pos;
        command.fileName = std::move(*name);
        if (prefix.kind != ShellCommand::kPrintTo)
            return parsed;
        constexpr std::string_view kSeparator = "\",\"";
        for (std::string* part : {&command.printerName, &command.driverName, &command.portName}) {
            // pos stands on the closing quote of the part before, so the separator starts with
            // that quote and ends with the one opening the next part.
            if (text.substr(pos, kSeparator.size()) != kSeparator)
                return std::nullopt;
            pos += kSeparator.size();
            auto value = QuotedPart(text, pos);
            if (!value)
                return std::nullopt;
            *part = std::move(*value);
        }
        return parsed;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ShellCommand> ParseShellCommand(std::string_view text) {
    std::optional<Parsed> parsed = Parse(text);
    if (!parsed)
        return std::nullopt;
    return std::move(parsed->command);
}

std::string QuoteShellArgument(std::string_view name) {
    std::string quoted;
    quoted.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // A name ending in a backslash needs it doubled: left single, it would form an escape with
        // the closing quote, and the reader would run on past the name.
        if (c == '"' || (c == '\\' && (i + 1 == name.size() || name[i + 1] == '"' || name[i + 1] == '\\')))
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted;
}

std::optional<std::string> ShellCommandWithFullPath(std::string_view text) {
    // The cut keeps the start of the text, so the offsets found here also hold for the uncut text
    // used below.
    const std::optional<Parsed> parsed = Parse(text.substr(0, kShellCommandLimit));
    if (!parsed || parsed->command.kind == ShellCommand::kActivate || parsed->command.fileName.empty() ||
        parsed->command.fileName.front() == '/')
        return std::string(text);
    const std::string full = AfxFullPath(parsed->command.fileName);
    if (full.empty())
        return std::nullopt;
    // Only the name changes; what follows it stays as the sender wrote it.
    std::string result(text.substr(0, parsed->nameBegin));
    result += QuoteShellArgument(full);
    // The tail begins with the closing quote, so none is added here.
    result += text.substr(parsed->nameEnd);
    if (result.size() > kShellCommandLimit)
        return std::nullopt;
    return result;
}

std::optional<std::string> ShellRequestForCommandLine(const CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
    case CCommandLineInfo::FileDDE:
        return std::string(kActivateText);
    case CCommandLineInfo::FileOpen: {
        const std::string full = AfxFullPath(info.m_strFileName);
        std::string request = std::string(kOpenPrefix) + QuoteShellArgument(full) + "\")]";
        // The size is taken after quoting, since escapes can make a name up to twice as long.
        if (full.empty() || request.size() > kShellCommandLimit)
            return std::nullopt;
        return request;
    }
    default:
        return std::nullopt;
    }
}
