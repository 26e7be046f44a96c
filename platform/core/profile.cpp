#include "platform/core/profile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/file.h"

// The settings file, line by line:
//
//   line                 meaning
//   "[Name]"             starts section Name (blanks around the name ignored)
//   "key=value"          a key of the current section; blanks around key and value ignored,
//                        one pair of matching '"' or '\'' around the value removed on reading
//   ";..."               a comment
//   anything else        kept as it stands, never interpreted
//
// Lines before the first section belong to no section. Where a section or a key stands twice,
// the first one counts. A write changes only the lines it must and keeps the file's own line
// ending ("\r\n" or "\n", taken from its first line break).

namespace {

struct Line {
    std::string text;  // without its line break
    std::string eol;   // "\n", "\r\n", or "" for a last line without one
};

struct Document {
    std::vector<Line> lines;
    std::string eol = "\n";
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

// The section name of a header line.
bool HeaderName(std::string_view text, std::string_view& name) {
    const std::string_view t = Trim(text);
    if (t.empty() || t.front() != '[')
        return false;
    const auto close = t.find(']');
    if (close == std::string_view::npos)
        return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// The key and raw value of a key line.
bool KeyLine(std::string_view text, std::string_view& key, std::string_view& value) {
    const std::string_view t = Trim(text);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return false;
    const auto eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

bool ReadWhole(const std::string& path, std::string& data) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // a folder or device is no settings file
        ::close(fd);
        return false;
    }
    data.clear();
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

Document Parse(const std::string& data) {
    Document doc;
    bool styleSeen = false;
    std::size_t pos = 0;
    while (pos < data.size()) {
        const auto nl = data.find('\n', pos);
        Line line;
        if (nl == std::string::npos) {
            line.text = data.substr(pos);
            pos = data.size();
        } else {
            std::size_t end = nl;
            line.eol = "\n";
            if (end > pos && data[end - 1] == '\r') {
                --end;
                line.eol = "\r\n";
            }
            line.text = data.substr(pos, end - pos);
            pos = nl + 1;
            if (!styleSeen) {
                doc.eol = line.eol;
                styleSeen = true;
            }
        }
        doc.lines.push_back(std::move(line));
    }
    return doc;
}

std::string Serialize(const Document& doc) {
    std::string out;
    for (const auto& line : doc.lines)
        out += line.text + line.eol;
    return out;
}

// [begin, end) of the lines of a section, header included; npos when there is none.
struct Range {
    std::size_t begin = std::string::npos;
    std::size_t end = std::string::npos;
};

Range FindSection(const Document& doc, std::string_view section, std::size_t from = 0) {
    Range r;
    for (std::size_t i = from; i < doc.lines.size(); ++i) {
        std::string_view name;
        if (!HeaderName(doc.lines[i].text, name))
            continue;
        if (r.begin != std::string::npos) {
            r.end = i;
            return r;
        }
        if (SameName(name, section))
            r.begin = i;
    }
    if (r.begin != std::string::npos)
        r.end = doc.lines.size();
    return r;
}

std::size_t FindKey(const Document& doc, const Range& r, std::string_view key) {
    for (std::size_t i = r.begin + 1; i < r.end; ++i) {
        std::string_view k, v;
        if (KeyLine(doc.lines[i].text, k, v) && SameName(k, key))
            return i;
    }
    return std::string::npos;
}

std::optional<std::string> LookUp(std::string_view section, std::string_view key,
                                  const std::string& path) {
    std::string data;
    if (!ReadWhole(path, data))
        return std::nullopt;
    const Document doc = Parse(data);
    const Range r = FindSection(doc, section);
    if (r.begin == std::string::npos)
        return std::nullopt;
    const std::size_t i = FindKey(doc, r, key);
    if (i == std::string::npos)
        return std::nullopt;
    std::string_view k, value;
    KeyLine(doc.lines[i].text, k, value);
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\''))
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// Lines added at a place: the line before gets a break if it had none.
void InsertLine(Document& doc, std::size_t at, std::string text) {
    if (at > 0 && doc.lines[at - 1].eol.empty())
        doc.lines[at - 1].eol = doc.eol;
    doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at),
                     Line{std::move(text), doc.eol});
}

bool HasLineBreak(std::string_view s) {
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

bool MakeFolders(const std::string& dir) {
    std::size_t pos = 1;
    while (pos <= dir.size()) {
        const auto slash = dir.find('/', pos);
        const std::string part = dir.substr(0, slash);
        // Folders we create hold settings: private to the user, as ~/.config should be.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path) {
    const auto value = LookUp(section, key, path);
    if (!value)
        return defaultValue;
    std::size_t i = 0;
    const std::string& s = *value;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    std::uint32_t n = 0;  // wraps modulo 2^32 like the classic 32-bit conversion
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        n = n * 10u + static_cast<std::uint32_t>(s[i] - '0');
    if (negative)
        n = 0u - n;
    return static_cast<int>(n);  // two's complement (well defined since C++20)
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path,
                                    std::size_t bufferSize) {
    std::string value;
    if (auto found = LookUp(section, key, path))
        value = std::move(*found);
    else
        value = std::string(defaultValue);
    const std::size_t room = bufferSize == 0 ? 0 : bufferSize - 1;
    if (value.size() > room)
        value.resize(room);
    return value;
}

bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, const std::string& path) {
    // Text that would break the line structure cannot be stored faithfully.
    if (HasLineBreak(section) || section.find(']') != std::string_view::npos)
        return false;
    if (key && (HasLineBreak(*key) || key->find('=') != std::string_view::npos ||
                Trim(*key).empty() || Trim(*key).front() == '[' || Trim(*key).front() == ';'))
        return false;
    if (value && HasLineBreak(*value))
        return false;

    const std::string full = AfxFullPath(path);
    if (full.empty())
        return false;
    std::string original;
    const bool existed = ReadWhole(full, original);
    if (!existed && ::access(full.c_str(), F_OK) == 0)
        return false;  // there but unreadable: never replace what we cannot keep
    Document doc = Parse(original);

    if (!key) {
        for (Range r = FindSection(doc, section); r.begin != std::string::npos;
             r = FindSection(doc, section, r.begin)) {
            doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(r.begin),
                            doc.lines.begin() + static_cast<std::ptrdiff_t>(r.end));
        }
    } else if (!value) {
        Range r = FindSection(doc, section);
        if (r.begin != std::string::npos) {
            for (std::size_t i = FindKey(doc, r, *key); i != std::string::npos;
                 i = FindKey(doc, r, *key)) {
                doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(i));
                --r.end;
            }
        }
    } else {
        const std::string_view k = Trim(*key);
        const Range r = FindSection(doc, section);
        if (r.begin == std::string::npos) {
            InsertLine(doc, doc.lines.size(), "[" + std::string(Trim(section)) + "]");
            InsertLine(doc, doc.lines.size(), std::string(k) + "=" + std::string(*value));
        } else if (const std::size_t i = FindKey(doc, r, k); i != std::string::npos) {
            std::string_view oldKey, oldValue;
            KeyLine(doc.lines[i].text, oldKey, oldValue);
            doc.lines[i].text = std::string(oldKey) + "=" + std::string(*value);
        } else {
            std::size_t at = r.end;  // after the last line that is not blank
            while (at > r.begin + 1 && Trim(doc.lines[at - 1].text).empty())
                --at;
            InsertLine(doc, at, std::string(k) + "=" + std::string(*value));
        }
    }

    const std::string updated = Serialize(doc);
    if (updated == original)
        return true;  // nothing changed; a delete never creates the file

    const auto slash = full.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(full.substr(0, slash)))
        return false;
    try {
        CSafeSaveFile out;
        if (!out.Open(full))
            return false;
        out.File().Write(updated.data(), updated.size());
        out.Commit();
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

std::string AfxProfilePathForExe(const std::string& exeBaseName) {
    std::string dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        dir = xdg;
    } else {
        std::string home;
        if (const char* h = std::getenv("HOME"); h && h[0] != '\0')
            home = h;
        else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            home = pw->pw_dir;
        dir = home + "/.config";
    }
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir + "/" + exeBaseName + ".INI";
}
