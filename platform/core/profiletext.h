#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of a settings file, line by line, so that an edit changes only the lines it must.
//
//   line                 meaning
//   "[Name]"             starts section Name (blanks around the name ignored)
//   "key=value"          a key of the current section; blanks around key and value ignored,
//                        one pair of matching '"' or '\'' around the value removed on reading
//   ";..."               a comment
//   anything else        kept as it stands, never interpreted
//
// Lines before the first section belong to no section. Where a section or a key stands twice,
// the first one counts. Sections and keys match without regard to letter case. "\r\n", "\n" and
// a lone "\r" (old Mac files) all end a line; each line keeps its own ending, and lines added
// take the file's first one. A UTF-8 byte-order mark at the start, which editors add and which
// is no part of the first line, is kept too.
class CProfileText {
public:
    explicit CProfileText(std::string_view data = {});

    // The value of the key, quotes removed; nullopt when section or key is missing.
    std::optional<std::string> LookUp(std::string_view section, std::string_view key) const;

    // key and value: set the key, adding section and key as needed; no value: delete the key;
    // no key: delete the whole section. False, changing nothing, for text that would break
    // the line structure.
    bool Write(std::string_view section, std::optional<std::string_view> key,
               std::optional<std::string_view> value);

    std::string Serialize() const;

    // The names of the sections that begin with prefix (letter case aside) and go on past it,
    // in the order of the file.
    std::vector<std::string> SectionNames(std::string_view prefix) const;

    // A settings file holds a few lines; one this large is not one, and is neither read nor
    // replaced.
    static constexpr std::size_t kMaxFileSize = 4 * 1024 * 1024;
    // The whole file; false when it cannot be read, is no regular file (a FIFO never blocks
    // the reader) or is larger than kMaxFileSize. A file found too large is reported in one
    // line on standard error, once in a process.
    static bool ReadFile(const std::string& path, std::string& data);

private:
    struct Line {
        std::string text;  // without its line break
        std::string eol;   // "\n", "\r\n", "\r", or "" for a last line without one
    };
    // [begin, end) of the lines of a section, header included; npos when there is none.
    struct Range {
        std::size_t begin = std::string::npos;
        std::size_t end = std::string::npos;
    };

    Range FindSection(std::string_view section, std::size_t from = 0) const;
    std::size_t FindKey(const Range& r, std::string_view key) const;
    void InsertLine(std::size_t at, std::string text);

    std::vector<Line> m_lines;
    std::string m_eol = "\n";
    bool m_bByteOrderMark = false;
};
