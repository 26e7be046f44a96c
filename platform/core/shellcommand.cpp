#include "platform/core/shellcommand.h"

#include "platform/core/commandline.h"
#include "platform/core/path.h"

namespace {

constexpr std::string_view kOpenPrefix = "[open(\"";
constexpr std::string_view kActivateText = "[activate()]";

// The text from pos up to the next double quote; pos then stands on that quote.
std::optional<std::string> QuotedPart(std::string_view text, std::size_t& pos) {
    const std::size_t quote = text.find('"', pos);
    if (quote == std::string_view::npos)
        return std::nullopt;
    std::string part(text.substr(pos, quote - pos));
    pos = quote;
    return part;
}

struct Prefix {
    std::string_view text;
    ShellCommand::Kind kind;
};
constexpr Prefix kPrefixes[] = {
    {kOpenPrefix, ShellCommand::kOpen},
    {"[print(\"", ShellCommand::kPrint},
    {"[printto(\"", ShellCommand::kPrintTo},
};

// A name the window would read back unchanged from a text that has it at offset.
bool FitsCommandText(const std::string& name, std::size_t offset) {
    return name.find('"') == std::string::npos && offset + name.size() < kShellCommandLimit;
}

}  // namespace

std::optional<ShellCommand> ParseShellCommand(std::string_view text) {
    if (text.starts_with(kActivateText)) {
        ShellCommand command;
        command.kind = ShellCommand::kActivate;
        return command;
    }
    for (const Prefix& prefix : kPrefixes) {
        if (!text.starts_with(prefix.text))
            continue;
        ShellCommand command;
        command.kind = prefix.kind;
        std::size_t pos = prefix.text.size();
        auto name = QuotedPart(text, pos);
        if (!name)
            return std::nullopt;
        command.fileName = std::move(*name);
        if (prefix.kind != ShellCommand::kPrintTo)
            return command;
        constexpr std::string_view kSeparator = "\",\"";
        for (std::string* part : {&command.printerName, &command.driverName, &command.portName}) {
            if (text.substr(pos, kSeparator.size()) != kSeparator)
                return std::nullopt;
            pos += kSeparator.size();
            auto value = QuotedPart(text, pos);
            if (!value)
                return std::nullopt;
            *part = std::move(*value);
        }
        return command;
    }
    return std::nullopt;
}

std::optional<std::string> ShellCommandWithFullPath(std::string_view text) {
    const std::optional<ShellCommand> command = ParseShellCommand(text.substr(0, kShellCommandLimit));
    if (!command || command->kind == ShellCommand::kActivate || command->fileName.empty() ||
        command->fileName.front() == '/')
        return std::string(text);
    std::size_t offset = 0;
    for (const Prefix& prefix : kPrefixes)
        if (prefix.kind == command->kind)
            offset = prefix.text.size();
    const std::string full = AfxFullPath(command->fileName);
    if (full.empty() || !FitsCommandText(full, offset))
        return std::nullopt;
    // Only the name changes; what follows it stays as the sender wrote it.
    std::string result(text.substr(0, offset));
    result += full;
    result += text.substr(offset + command->fileName.size());
    return result;
}

std::optional<std::string> ShellRequestForCommandLine(const CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
    case CCommandLineInfo::FileDDE:
        return std::string(kActivateText);
    case CCommandLineInfo::FileOpen: {
        const std::string full = AfxFullPath(info.m_strFileName);
        if (full.empty() || !FitsCommandText(full, kOpenPrefix.size()))
            return std::nullopt;
        return std::string(kOpenPrefix) + full + "\")]";
    }
    default:
        return std::nullopt;
    }
}
