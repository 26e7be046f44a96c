/*
 * Writes strings and program paths in the form a desktop entry holds them, and reads them back. A
 * path gets two layers, first the quoting of the Exec rules and then the string escapes over it.
 * Reading takes them off from the outside in: the lookup of a key undoes the string escapes, and
 * the split into arguments, run on that result, undoes the quotes and the doubled percent signs.
 */
#include "app/terminal/desktopentry.h"

#include "platform/core/asciitext.h"
#include "platform/core/utf8.h"

std::string DesktopStringEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    // Reading trims the blanks after the equals sign, so a bare leading space would be lost.
    // Escaping the first is enough, as it shields those behind it.
    if (!out.empty() && out[0] == ' ')
        out.replace(0, 1, "\\s");
    return out;
}

std::string DesktopExecProgram(const std::string& path) {
    if (!IsValidUtf8(path))
        return {};
    // Inside double quotes the Exec rules reserve ", `, $ and \ (each takes a backslash);
    // field codes are expanded in every argument, so a literal % is %%.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The second layer doubles each backslash the quoting put in: a$b is quoted as "a\$b" and
    // stored as "a\\$b".
    return DesktopStringEscaped(quoted);
}

namespace {

std::string StringUnescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and stays.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

}  // namespace

std::optional<std::string> DesktopEntryValue(std::string_view text, std::string_view key) {
    bool inGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = AfxTrimBlanks(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t eq = line.find('=');
        if (inGroup && eq != std::string_view::npos && AfxTrimBlanks(line.substr(0, eq)) == key)
            return StringUnescaped(AfxTrimBlanks(line.substr(eq + 1)));
    }
    return std::nullopt;
}

std::vector<std::string> DesktopExecArguments(std::string_view exec) {
    std::vector<std::string> args;
    std::string arg;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else if (c == '\\' && i + 1 < exec.size())
                arg += exec[++i];
            else
                arg += c;
        } else if (c == ' ' || c == '\t') {
            if (inArg)
                args.push_back(arg);
            arg.clear();
            inArg = false;
        } else {
            // Kept apart from arg being empty, so that a pair of quotes with nothing between them
            // still counts as an argument.
            inArg = true;
            if (c == '"')
                quoted = true;
            else
                arg += c;
        }
    }
    if (inArg)
        args.push_back(arg);
    for (std::string& a : args) {
        // The search goes on behind the percent sign it kept, so %%%% becomes %% and not %.
        for (std::size_t at = a.find("%%"); at != std::string::npos; at = a.find("%%", at + 1))
            a.erase(at, 1);
    }
    return args;
}
