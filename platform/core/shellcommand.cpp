#include "platform/core/shellcommand.h"

namespace {

// The text from pos up to the next double quote; pos then stands on that quote.
std::optional<std::string> QuotedPart(std::string_view text, std::size_t& pos) {
    const std::size_t quote = text.find('"', pos);
    if (quote == std::string_view::npos)
        return std::nullopt;
    std::string part(text.substr(pos, quote - pos));
    pos = quote;
    return part;
}

}  // namespace

std::optional<ShellCommand> ParseShellCommand(std::string_view text) {
    struct Prefix {
        std::string_view text;
        ShellCommand::Kind kind;
    };
    constexpr Prefix kPrefixes[] = {
        {"[open(\"", ShellCommand::kOpen},
        {"[print(\"", ShellCommand::kPrint},
        {"[printto(\"", ShellCommand::kPrintTo},
    };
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
