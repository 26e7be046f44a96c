#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "interchange/calendardate.h"
#include "interchange/readers.h"
#include "interchange/textcodec.h"
#include "platform/core/asciitext.h"

namespace interchange {

namespace {

struct CardText {
    std::string text;  // unfolded, LF line ends, ready for the parser
    bool complete = false;
};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && AfxEqualNoCase(text.substr(0, prefix.size()), prefix);
}

std::vector<std::string_view> SplitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        lines.push_back(bytes.substr(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

bool IsLine(std::string_view line, std::string_view what) {
    return AfxEqualNoCase(AfxTrimBlanks(line), what);
}

bool HeadSaysQuotedPrintable(std::string_view line) {
    const std::string_view head = line.substr(0, line.find(':'));
    for (std::size_t i = 0; i + 16 <= head.size(); ++i)
        if (AfxEqualNoCase(head.substr(i, 16), "QUOTED-PRINTABLE")) return true;
    return false;
}

// Folded lines joined: vCard 2.1 keeps the space that starts a continuation, 3.0 and 4.0 drop
// it. A quoted-printable value ending in "=" goes on at the start of the next line.
std::string UnfoldCard(const std::vector<std::string_view>& lines, bool keepFoldSpace) {
    std::string text;
    std::size_t lineStart = 0;
    bool softBreak = false;
    for (std::string_view line : lines) {
        if (softBreak) {
            text.pop_back();  // the LF
            text.pop_back();  // the "="
        } else if (!text.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            text.pop_back();
            if (!keepFoldSpace) line.remove_prefix(1);
        } else {
            lineStart = text.size();
        }
        text.append(line);
        const std::string_view logical(text.data() + lineStart, text.size() - lineStart);
        softBreak = !logical.empty() && logical.back() == '=' && HeadSaysQuotedPrintable(logical);
        text += '\n';
    }
    return text;
}

std::vector<CardText> SplitCards(std::string_view bytes) {
    std::vector<CardText> cards;
    std::vector<std::string_view> current;
    bool inCard = false;
    bool keepFoldSpace = false;
    auto finish = [&](bool complete) {
        cards.push_back({UnfoldCard(current, keepFoldSpace), complete});
        current.clear();
        inCard = false;
    };
    for (std::string_view line : SplitLines(bytes)) {
        if (IsLine(line, "BEGIN:VCARD")) {
            if (inCard) finish(false);
            inCard = true;
            keepFoldSpace = false;
        }
        if (!inCard) continue;
        if (StartsWithIgnoringCase(line, "VERSION:")) keepFoldSpace = AfxTrimBlanks(line.substr(8)) == "2.1";
        current.push_back(line);
        if (IsLine(line, "END:VCARD")) finish(true);
    }
    if (inCard) finish(false);
    return cards;
}

// One content line: [group.]NAME;PARAM=VALUE;BARE-PARAM:value.
struct Property {
    std::string_view group;
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string_view>> parameters;  // bare ones have no name
    std::string_view value;
};

std::optional<Property> ParseContentLine(std::string_view line) {
    Property p;
    std::size_t i = 0;
    bool quoted = false;
    std::size_t colon = std::string_view::npos;
    for (; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string_view::npos) return std::nullopt;
    p.value = line.substr(colon + 1);
    std::string_view head = line.substr(0, colon);
    std::vector<std::string_view> parts;
    quoted = false;
    std::size_t partStart = 0;
    for (i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"') quoted = !quoted;
        if (i == head.size() || (head[i] == ';' && !quoted)) {
            parts.push_back(head.substr(partStart, i - partStart));
            partStart = i + 1;
        }
    }
    std::string_view name = AfxTrimBlanks(parts[0]);
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        p.group = name.substr(0, dot);
        name.remove_prefix(dot + 1);
    }
    if (name.empty()) return std::nullopt;
    p.name = name;
    for (std::size_t k = 1; k < parts.size(); ++k) {
        std::string_view part = AfxTrimBlanks(parts[k]);
        const std::size_t eq = part.find('=');
        std::string_view key = eq == std::string_view::npos ? std::string_view() : AfxTrimBlanks(part.substr(0, eq));
        std::string_view value = eq == std::string_view::npos ? part : AfxTrimBlanks(part.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        p.parameters.emplace_back(key, value);
    }
    return p;
}

const std::string_view* FindParameter(const Property& p, std::string_view name) {
    for (const auto& [key, value] : p.parameters)
        if (AfxEqualNoCase(key, name)) return &value;
    return nullptr;
}

std::string_view ParameterValue(const Property& p, std::string_view name) {
    const std::string_view* v = FindParameter(p, name);
    return v ? *v : std::string_view();
}

bool IsQuotedPrintable(const Property& p) {
    for (const auto& [key, value] : p.parameters)
        if ((key.empty() || AfxEqualNoCase(key, "ENCODING")) && AfxEqualNoCase(value, "QUOTED-PRINTABLE"))
            return true;
    return false;
}

// Backslash escapes of 3.0 and 4.0 (also written by many 2.1 exporters); a line break in a
// name becomes a space, since an event's message is one line.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' || next == 'N' ? '\n' : next;
        } else {
            out += text[i];
        }
    }
    return OneLine(std::move(out));
}

// The value's components split at semicolons that are not escaped, each still escaped; never
// empty. A backslash at the very end escapes nothing and stays in the last component.
std::vector<std::string_view> SplitComponents(std::string_view value) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= value.size(); ++i) {
        if (i + 1 < value.size() && value[i] == '\\') {
            ++i;
            continue;
        }
        if (i == value.size() || value[i] == ';') {
            parts.push_back(value.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The value decoded: quoted-printable undone and the character set made UTF-8, escapes kept.
std::string DecodedValue(const Property& p) {
    const std::string raw = IsQuotedPrintable(p) ? DecodeQuotedPrintable(p.value) : std::string(p.value);
    return ToUtf8(raw, ParameterValue(p, "CHARSET"));
}

std::string Text(std::string_view escaped) { return std::string(AfxTrimBlanks(Unescape(escaped))); }

std::string CardName(const std::vector<Property>& card) {
    auto find = [&](std::string_view name) -> const Property* {
        for (const Property& p : card)
            if (AfxEqualNoCase(p.name, name)) return &p;
        return nullptr;
    };
    if (const Property* fn = find("FN")) {
        std::string name = Text(DecodedValue(*fn));
        if (!name.empty()) return name;
    }
    if (const Property* n = find("N")) {
        const std::string value = DecodedValue(*n);
        const std::vector<std::string_view> parts = SplitComponents(value);
        const std::string family = Text(parts[0]);
        std::string given = parts.size() > 1 ? Text(parts[1]) : std::string();
        if (!given.empty() && !family.empty()) given += ' ';
        given += family;
        if (!given.empty()) return given;
    }
    if (const Property* org = find("ORG")) {
        const std::string value = DecodedValue(*org);
        std::string name = Text(SplitComponents(value)[0]);
        if (!name.empty()) return name;
    }
    return {};
}

enum class Kind { birthday, anniversary };

struct ParsedDate {
    bool valid = false;
    bool hasYear = true;
    std::int32_t year = 0, month = 0, day = 0;
};

bool ReadDigits(std::string_view& text, std::size_t count, std::int32_t& value) {
    if (text.size() < count) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(count);
    return true;
}

bool ReadMonthAndDay(std::string_view& text, ParsedDate& date) {
    if (!ReadDigits(text, 2, date.month)) return false;
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    return ReadDigits(text, 2, date.day);
}

// YYYY-MM-DD, YYYYMMDD, --MM-DD, --MMDD, each perhaps followed by a time, which is ignored:
// the date stays as written, whatever zone the time names. nullopt: not a date at all.
std::optional<ParsedDate> ParseDate(std::string_view text) {
    text = AfxTrimBlanks(text);
    ParsedDate date;
    if (text.substr(0, 2) == "--") {
        text.remove_prefix(2);
        date.hasYear = false;
        date.year = 2000;
        if (!ReadMonthAndDay(text, date)) return std::nullopt;
    } else {
        if (!ReadDigits(text, 4, date.year)) return std::nullopt;
        if (!text.empty() && text[0] == '-') text.remove_prefix(1);
        if (!ReadMonthAndDay(text, date)) return std::nullopt;
    }
    if (!text.empty() && text[0] != 'T' && text[0] != 't' && text[0] != ' ') return std::nullopt;
    date.valid = date.year >= 1000 && IsRealDate(date.year, date.month, date.day);
    return date;
}

// A card read line by line; what it cannot take marks the whole card unreadable.
bool ParseCard(const std::string& text, std::vector<Property>& card) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        for (char c : line)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
        if (AfxTrimBlanks(line).empty()) continue;
        if (std::optional<Property> p = ParseContentLine(line)) {
            card.push_back(*p);
            continue;
        }
        // vCard 2.1 writers put base64 data (a photo) on lines of its own.
        const bool base64 = line.find_first_not_of(
                                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \t") ==
                            std::string_view::npos;
        if (!base64) return false;
    }
    return true;
}

class CardReader {
public:
    CardReader(const std::vector<Property>& card, ImportResult& result) : card_(card), result_(result) {}

    void Read() {
        name_ = CardName(card_);
        if (name_.empty()) return;
        for (const Property& p : card_) ReadProperty(p);
        if (added_ == 0 && invalid_ == 0) ++result_.withoutDate;
    }

private:
    void ReadProperty(const Property& p) {
        const std::string_view name = p.name;
        if (AfxEqualNoCase(name, "BDAY")) {
            AddDate(p, DecodedValue(p), Kind::birthday);
        } else if (AfxEqualNoCase(name, "ANNIVERSARY") || AfxEqualNoCase(name, "X-ANNIVERSARY") ||
                   AfxEqualNoCase(name, "X-EVOLUTION-ANNIVERSARY") ||
                   AfxEqualNoCase(name, "X-MS-ANNIVERSARY")) {
            AddDate(p, DecodedValue(p), Kind::anniversary);
        } else if (AfxEqualNoCase(name, "X-ABDATE")) {
            if (IsAnniversaryLabel(p.group)) AddDate(p, DecodedValue(p), Kind::anniversary);
        } else if (AfxEqualNoCase(name, "X-ANDROID-CUSTOM")) {
            ReadAndroidEvent(p);
        }
    }

    // An Apple labelled date belongs to the X-ABLabel of the same group (item1.X-ABDATE,
    // item1.X-ABLabel).
    bool IsAnniversaryLabel(std::string_view group) const {
        if (group.empty()) return false;
        for (const Property& p : card_) {
            if (!AfxEqualNoCase(p.name, "X-ABLabel") || !AfxEqualNoCase(p.group, group)) continue;
            const std::string label = Text(DecodedValue(p));
            return AfxEqualNoCase(label, "_$!<Anniversary>!$_") || AfxEqualNoCase(label, "Anniversary");
        }
        return false;
    }

    // vnd.android.cursor.item/contact_event;DATE;KIND;LABEL;... with kind 1 an anniversary
    // and kind 3 a birthday; other kinds are the user's own labels.
    void ReadAndroidEvent(const Property& p) {
        const std::string value = DecodedValue(p);
        const std::vector<std::string_view> fields = SplitComponents(value);
        if (fields.size() < 3 || AfxTrimBlanks(fields[0]) != "vnd.android.cursor.item/contact_event") return;
        const std::string_view kind = AfxTrimBlanks(fields[2]);
        if (kind == "1") AddDate(p, fields[1], Kind::anniversary);
        else if (kind == "3") AddDate(p, fields[1], Kind::birthday);
    }

    void CountInvalid() {
        ++invalid_;
        ++result_.invalidDates;
    }

    void AddDate(const Property& p, std::string_view text, Kind kind) {
        std::optional<ParsedDate> date = ParseDate(text);
        if (!date) return CountInvalid();
        // Apple writes a date without a year as 1604 and says so in a parameter.
        if (date->hasYear && date->year == 1604 && FindParameter(p, "X-APPLE-OMIT-YEAR")) {
            date->hasYear = false;
            date->year = 2000;
            date->valid = IsRealDate(2000, date->month, date->day);
        }
        if (!date->valid) return CountInvalid();
        EventRecord record;
        record.dateCode = date->year * 10000 + date->month * 100 + date->day;
        if (date->hasYear) {
            record.type = kind == Kind::birthday ? 0 : 1;
            record.message = name_;
        } else {
            record.type = 3;
            record.message = name_ + (kind == Kind::birthday ? " (birthday)" : " (anniversary)");
        }
        result_.events.push_back(std::move(record));
        ++added_;
    }

    const std::vector<Property>& card_;
    ImportResult& result_;
    std::string name_;
    std::size_t added_ = 0;
    std::size_t invalid_ = 0;
};

}  // namespace

void ReadVCards(std::string_view bytes, ImportResult& result) {
    for (const CardText& text : SplitCards(bytes)) {
        std::vector<Property> card;
        if (!text.complete || !ParseCard(text.text, card)) {
            ++result.unreadable;
            continue;
        }
        CardReader(card, result).Read();
    }
}

}  // namespace interchange
