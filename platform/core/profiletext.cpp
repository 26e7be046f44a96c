/*
 * Holds a settings file as a list of lines, each with its own line ending, and answers look-ups
 * and edits directly on that list. Nothing is parsed in advance: every search goes through the
 * lines again and recognises headers and keys as it meets them, so lines an edit does not touch
 * come back byte for byte when the text is joined again. A section is the range from its header up
 * to the next header or the end. Reading the file from disk is a separate static step that comes
 * before construction.
 */
#include "platform/core/profiletext.h"

#include <errno.h>  // program_invocation_short_name
#include <sys/stat.h>

#include <cstdint>
#include <iostream>
#include <mutex>
#include <set>

#include "platform/core/asciitext.h"
#include "platform/core/file.h"
#include "platform/core/profile.h"

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The result is a view into the caller's text, as are the names, keys and values cut out with it
// below; they last only as long as that text is unchanged.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && AfxIsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && AfxIsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The section name of a header line.
bool HeaderName(std::string_view text, std::string_view& name) {
    const std::string_view t = Trim(text);
    if (t.empty() || t.front() != '[')
        return false;
    const auto close = t.find(']');
    if (close == std::string_view::npos)
        return false;
    // Whatever follows the bracket is ignored: "[ Main ] x" has its "]" at 7, so the six
    // characters from 1 are taken and trimmed to "Main".
    name = Trim(t.substr(1, close - 1));
    return true;
}

// The key and raw value of a key line.
bool KeyLine(std::string_view text, std::string_view& key, std::string_view& value) {
    const std::string_view t = Trim(text);
    // A line starting with "[" is never a key, even when it lacks the "]" that would make it a
    // header.
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return false;
    // The first "=" divides the line, so "a=b=c" has the key "a" and the value "b=c".
    const auto eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// Every settings read and write meets such a file; one line, once for each file in a process,
// says why its settings are ignored.
void ReportOversizeFile(const std::string& path) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    // Held until the message is out, so that threads neither report the same path twice nor mix
    // their lines.
    const std::lock_guard<std::mutex> lock(mutex);
    if (!reported.insert(path).second)
        return;
    std::cerr << AfxExeBaseName(program_invocation_short_name) << ": " << path << " is larger than "
              << CProfileText::kMaxFileSize
              << " bytes, the most a settings file may hold; it is neither read nor changed\n";
}

bool HasLineBreak(std::string_view s) {
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

}  // namespace

// A break ends a line and does not start another: "a\n" gives one line and empty data none. Only
// the last line can have an empty eol, when the data ends without a break.
CProfileText::CProfileText(std::string_view data) {
    if (data.starts_with(kUtf8ByteOrderMark)) {
        m_bByteOrderMark = true;
        data.remove_prefix(kUtf8ByteOrderMark.size());
    }
    bool styleSeen = false;
    std::size_t pos = 0;
    while (pos < data.size()) {
        // "\r\n", "\n" and a lone "\r" (old Mac files) all end a line.
        const auto end = data.find_first_of("\r\n", pos);
        Line line;
        if (end == std::string_view::npos) {
            line.text = data.substr(pos);
            pos = data.size();
        } else {
            line.text = data.substr(pos, end - pos);
            line.eol = data.substr(end, data.compare(end, 2, "\r\n") == 0 ? 2 : 1);
            pos = end + line.eol.size();
            // The first break found sets the style for lines added later; existing lines keep
            // their own, even in a file that mixes styles.
            if (!styleSeen) {
                m_eol = line.eol;
                styleSeen = true;
            }
        }
        m_lines.push_back(std::move(line));
    }
}

std::string CProfileText::Serialize() const {
    std::string out = m_bByteOrderMark ? std::string(kUtf8ByteOrderMark) : std::string();
    for (const auto& line : m_lines)
        out += line.text + line.eol;
    return out;
}

// Names come in file order, repeated headers included. A name equal to the prefix is left out,
// since something must follow it.
std::vector<std::string> CProfileText::SectionNames(std::string_view prefix) const {
    std::vector<std::string> names;
    for (const Line& line : m_lines) {
        std::string_view name;
        if (HeaderName(line.text, name) && name.size() > prefix.size() &&
            AfxEqualNoCase(name.substr(0, prefix.size()), prefix))
            names.emplace_back(name);
    }
    return names;
}

// Finds the first section of that name at or after from; begin stays npos when there is none. For
// the lines "[A]", "x=1", "[B]", section "a" gives begin 0 and end 2.
CProfileText::Range CProfileText::FindSection(std::string_view section, std::size_t from) const {
    Range r;
    for (std::size_t i = from; i < m_lines.size(); ++i) {
        std::string_view name;
        if (!HeaderName(m_lines[i].text, name))
            continue;
        // Any header ends the range, even one repeating the same name, so a look-up sees only the
        // first of several equal sections.
        if (r.begin != std::string::npos) {
            r.end = i;
            return r;
        }
        if (AfxEqualNoCase(name, section))
            r.begin = i;
    }
    if (r.begin != std::string::npos)
        r.end = m_lines.size();
    return r;
}

std::size_t CProfileText::FindKey(const Range& r, std::string_view key) const {
    for (std::size_t i = r.begin + 1; i < r.end; ++i) {
        std::string_view k, v;
        if (KeyLine(m_lines[i].text, k, v) && AfxEqualNoCase(k, key))
            return i;
    }
    return std::string::npos;
}

std::optional<std::string> CProfileText::LookUp(std::string_view section,
                                                std::string_view key) const {
    const Range r = FindSection(section);
    if (r.begin == std::string::npos)
        return std::nullopt;
    const std::size_t i = FindKey(r, key);
    if (i == std::string::npos)
        return std::nullopt;
    std::string_view k, value;
    KeyLine(m_lines[i].text, k, value);
    // One matching pair of quotes is taken off, which lets a value keep outer blanks. The size
    // test leaves a lone quote character as it is.
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\''))
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// Lines added at a place: the line before gets a break if it had none.
void CProfileText::InsertLine(std::size_t at, std::string text) {
    // Without this, adding "y=2" after an unfinished last line "x=1" would give "x=1y=2".
    if (at > 0 && m_lines[at - 1].eol.empty())
        m_lines[at - 1].eol = m_eol;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), m_eol});
}

bool CProfileText::Write(std::string_view section, std::optional<std::string_view> key,
                         std::optional<std::string_view> value) {
    // Text that would break the line structure cannot be stored faithfully.
    if (HasLineBreak(section) || section.find(']') != std::string_view::npos)
        return false;
    // Such a key would be read back as a header, a comment or a different key. All checks come
    // before the first change, so a refused write leaves the lines as they were.
    if (key && (HasLineBreak(*key) || key->find('=') != std::string_view::npos ||
                Trim(*key).empty() || Trim(*key).front() == '[' || Trim(*key).front() == ';'))
        return false;
    if (value && HasLineBreak(*value))
        return false;

    // Without a key the value is ignored and every section of that name goes. After an erase the
    // following line sits at r.begin, so the search resumes there.
    if (!key) {
        for (Range r = FindSection(section); r.begin != std::string::npos;
             r = FindSection(section, r.begin)) {
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(r.begin),
                          m_lines.begin() + static_cast<std::ptrdiff_t>(r.end));
        }
    } else if (!value) {
        Range r = FindSection(section);
        if (r.begin != std::string::npos) {
            // All duplicates in the section must go, or deleting the first would bring the next
            // one into effect. The end moves up with each erased line to stay on the section's
            // boundary.
            for (std::size_t i = FindKey(r, *key); i != std::string::npos; i = FindKey(r, *key)) {
                m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
                --r.end;
            }
        }
    } else {
        const std::string_view k = Trim(*key);
        const Range r = FindSection(section);
        if (r.begin == std::string::npos) {
            InsertLine(m_lines.size(), "[" + std::string(Trim(section)) + "]");
            InsertLine(m_lines.size(), std::string(k) + "=" + std::string(*value));
        } else if (const std::size_t i = FindKey(r, k); i != std::string::npos) {
            std::string_view oldKey, oldValue;
            KeyLine(m_lines[i].text, oldKey, oldValue);
            // The key keeps its spelling in the file, but blanks around it are dropped: "  Key =
            // 1" becomes "Key=2". oldKey points into the text being replaced, so the new string
            // has to be complete before the assignment, as it is here.
            m_lines[i].text = std::string(oldKey) + "=" + std::string(*value);
        } else {
            std::size_t at = r.end;  // after the last line that is not blank
            // Blank lines before the next header stay below the new key: with "[A]", "x=1", "",
            // "[B]", at goes from 3 to 2. It never moves above the line after the header.
            while (at > r.begin + 1 && Trim(m_lines[at - 1].text).empty())
                --at;
            InsertLine(at, std::string(k) + "=" + std::string(*value));
        }
    }
    return true;
}

bool CProfileText::ReadFile(const std::string& path, std::string& data) {
    if (AfxReadRegularFile(path, data, kMaxFileSize))
        return true;
    // The read has failed already; this only decides whether size was the reason and worth a
    // message. The result is false either way.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) > kMaxFileSize)
        ReportOversizeFile(path);
    return false;
}
