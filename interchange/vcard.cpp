// vCard 2.1, 3.0 and 4.0 read line by line, one card at a time.
//
// libical's own vCard parser (libicalvcal, Parse_MIME) is not used; tried on the same cards,
// it gets these wrong, each shown by a test of this reader:
// - one syntax error anywhere (a card cut short, a line of garbage) and it gives nothing for
//   the whole source: the good cards around it are lost (VCardFiles, damaged_between_good);
// - 3.0 and 4.0 backslash escapes stay in the values, "Smith\, Anna\;Jr." (v30_shapes);
// - 3.0 and 4.0 folds keep the continuation's space, as 2.1 would: "Long Fol ded Name"
//   (v30_shapes);
// - a quoted-printable N comes as one value, its family and given names not split at the
//   semicolon: "Lef\xE8vre;Ren\xE9e" (v21_quoted_printable);
// - it reads the whole source in one call, so an import can neither tell its progress nor be
//   stopped (Sources.ProgressIsToldAndCanStop);
// - its parser keeps its state in globals (the object stack, the lexer's buffer, the error
//   handler), so it cannot read on a worker thread beside anything else, and it reports "pop on
//   empty Object Stack" to that handler for every well-formed card.
// Character sets it leaves as bytes either way; those are converted here.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "interchange/readers.h"
#include "interchange/textcodec.h"
#include "platform/core/asciitext.h"
#include "platform/core/utf8.h"

namespace interchange {

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && AfxEqualNoCase(text.substr(0, prefix.size()), prefix);
}

// Calls f(line, end) for each line (CR, LF or CRLF ends it), end being where the next begins;
// stops when f returns false.
template <class F>
void ForEachLine(std::string_view bytes, F&& f) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        std::size_t next = end;
        if (next < bytes.size()) next += bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2 : 1;
        if (!f(bytes.substr(start, end - start), next)) return;
        start = next;
    }
}

bool IsLine(std::string_view line, std::string_view what) {
    return AfxEqualNoCase(AfxTrimBlanks(line), what);
}

// Folded lines joined: vCard 2.1 keeps the space that starts a continuation, 3.0 and 4.0 drop
// it. A quoted-printable value ending in "=" goes on at the start of the next line. Whether a
// logical line is quoted-printable is told by its head (up to the first colon, or all of it),
// which is searched only where it grew, so that long runs of joined lines stay linear.
std::string UnfoldCard(std::string_view card, bool keepFoldSpace) {
    constexpr std::string_view kMark = "QUOTED-PRINTABLE";
    std::string text;
    text.reserve(card.size());
    std::size_t lineStart = 0;
    std::size_t searched = 0;  // the head is known up to here
    bool headEnded = false;    // its colon was seen
    bool quotedPrintable = false;
    bool softBreak = false;
    ForEachLine(card, [&](std::string_view line, std::size_t) {
        if (softBreak) {
            text.pop_back();  // the LF
            text.pop_back();  // the "="
        } else if (!text.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            text.pop_back();
            if (!keepFoldSpace) line.remove_prefix(1);
        } else {
            lineStart = searched = text.size();
            headEnded = quotedPrintable = false;
        }
        text.append(line);
        if (!headEnded) {
            searched = std::min(searched, text.size());
            const std::size_t colon = text.find(':', searched);
            const std::size_t headEnd = colon == std::string::npos ? text.size() : colon;
            // The mark may begin in what was searched before.
            std::size_t i = std::max(lineStart, searched >= lineStart + kMark.size() ? searched - kMark.size() + 1 : lineStart);
            for (; !quotedPrintable && i + kMark.size() <= headEnd; ++i)
                quotedPrintable = AfxEqualNoCase(std::string_view(text).substr(i, kMark.size()), kMark);
            searched = headEnd;
            headEnded = colon != std::string::npos;
        }
        softBreak = text.size() > lineStart && text.back() == '=' && quotedPrintable;
        text += '\n';
        return true;
    });
    return text;
}

// One content line: [group.]NAME;PARAM=VALUE;BARE-PARAM:value. The parameters stay as written
// in the head and are looked up there.
struct Property {
    std::string_view group;
    std::string_view name;
    std::string_view parameters;  // after the name's ";", quotes and all
    std::string_view value;
};

// Calls f(key, value) for each parameter, a bare one with an empty key, until f returns true.
template <class F>
bool AnyParameter(std::string_view parameters, F&& f) {
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i <= parameters.size(); ++i) {
        if (i < parameters.size() && parameters[i] == '"') quoted = !quoted;
        if (i < parameters.size() && (parameters[i] != ';' || quoted)) continue;
        const std::string_view part = AfxTrimBlanks(parameters.substr(start, i - start));
        start = i + 1;
        const std::size_t eq = part.find('=');
        const std::string_view key = eq == std::string_view::npos ? std::string_view() : AfxTrimBlanks(part.substr(0, eq));
        std::string_view value = eq == std::string_view::npos ? part : AfxTrimBlanks(part.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (f(key, value)) return true;
    }
    return false;
}

std::optional<Property> ParseContentLine(std::string_view line) {
    bool quoted = false;
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string_view::npos) return std::nullopt;
    Property p;
    p.value = line.substr(colon + 1);
    const std::string_view head = line.substr(0, colon);
    std::size_t semicolon = 0;
    for (quoted = false; semicolon < head.size(); ++semicolon) {
        if (head[semicolon] == '"') quoted = !quoted;
        else if (head[semicolon] == ';' && !quoted) break;
    }
    std::string_view name = AfxTrimBlanks(head.substr(0, semicolon));
    if (semicolon < head.size()) p.parameters = head.substr(semicolon + 1);
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        p.group = name.substr(0, dot);
        name.remove_prefix(dot + 1);
    }
    if (name.empty()) return std::nullopt;
    p.name = name;
    return p;
}

bool HasParameter(const Property& p, std::string_view name) {
    return AnyParameter(p.parameters, [&](std::string_view key, std::string_view) { return AfxEqualNoCase(key, name); });
}

std::string_view ParameterValue(const Property& p, std::string_view name) {
    std::string_view found;
    AnyParameter(p.parameters, [&](std::string_view key, std::string_view value) {
        if (!AfxEqualNoCase(key, name)) return false;
        found = value;
        return true;
    });
    return found;
}

bool IsQuotedPrintable(const Property& p) {
    return AnyParameter(p.parameters, [](std::string_view key, std::string_view value) {
        return (key.empty() || AfxEqualNoCase(key, "ENCODING")) && AfxEqualNoCase(value, "QUOTED-PRINTABLE");
    });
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

// The value's first count components, split at semicolons that are not escaped, each still
// escaped; never empty, and no longer than count however many the value has. A backslash at
// the very end escapes nothing and stays in the last component.
std::vector<std::string_view> SplitComponents(std::string_view value, std::size_t count) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= value.size() && parts.size() < count; ++i) {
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
    const std::string_view charset = ParameterValue(p, "CHARSET");
    return IsQuotedPrintable(p) ? ToUtf8(DecodeQuotedPrintable(p.value), charset) : ToUtf8(p.value, charset);
}

std::string Text(std::string_view escaped) { return std::string(AfxTrimBlanks(Unescape(escaped))); }

// The first FN, N and ORG of a card; the name is the first of them that gives one.
struct NameLines {
    std::optional<Property> fn, n, org;

    void Take(const Property& p) {
        if (!fn && AfxEqualNoCase(p.name, "FN")) fn = p;
        else if (!n && AfxEqualNoCase(p.name, "N")) n = p;
        else if (!org && AfxEqualNoCase(p.name, "ORG")) org = p;
    }

    std::string Name() const {
        if (fn) {
            std::string name = Text(DecodedValue(*fn));
            if (!name.empty()) return name;
        }
        if (n) {
            const std::string value = DecodedValue(*n);
            const std::vector<std::string_view> parts = SplitComponents(value, 2);
            const std::string family = Text(parts[0]);
            std::string given = parts.size() > 1 ? Text(parts[1]) : std::string();
            if (!given.empty() && !family.empty()) given += ' ';
            given += family;
            if (!given.empty()) return given;
        }
        if (org) {
            const std::string value = DecodedValue(*org);
            std::string name = Text(SplitComponents(value, 1)[0]);
            if (!name.empty()) return name;
        }
        return {};
    }
};

bool LessIgnoringCase(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return AfxAsciiLower(x) < AfxAsciiLower(y); });
}

// An Apple labelled date belongs to the first X-ABLabel of the same group (item1.X-ABDATE,
// item1.X-ABLabel). The labels are gathered once a card and then looked up by group.
class Labels {
public:
    void Take(const Property& p) {
        if (!p.group.empty() && AfxEqualNoCase(p.name, "X-ABLabel")) m_labels.push_back({p.group, p});
    }

    void Index() {
        // Stable, so that the first label of a group comes first among its equals.
        std::stable_sort(m_labels.begin(), m_labels.end(),
                         [](const Label& a, const Label& b) { return LessIgnoringCase(a.group, b.group); });
    }

    bool IsAnniversary(std::string_view group) const {
        if (group.empty()) return false;
        const auto at = std::lower_bound(m_labels.begin(), m_labels.end(), group,
                                         [](const Label& l, std::string_view g) { return LessIgnoringCase(l.group, g); });
        if (at == m_labels.end() || !AfxEqualNoCase(at->group, group)) return false;
        const std::string label = Text(DecodedValue(at->property));
        return AfxEqualNoCase(label, "_$!<Anniversary>!$_") || AfxEqualNoCase(label, "Anniversary");
    }

private:
    struct Label {
        std::string_view group;
        Property property;
    };
    std::vector<Label> m_labels;
};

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
    date.valid = date.year >= 1000 && IsRealDay(date.year * 10000 + date.month * 100 + date.day);
    return date;
}

// What a card cannot take: a control character, or a line that is neither a property nor a
// photo's base64 data, which vCard 2.1 writers put on lines of its own.
bool IsBrokenLine(std::string_view line, bool isProperty) {
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return true;
    return !isProperty &&
           line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \t") !=
               std::string_view::npos;
}

// Calls f(property, line) for each line of an unfolded card, with the property it holds.
template <class F>
void ForEachProperty(const std::string& text, F&& f) {
    ForEachLine(text, [&](std::string_view line, std::size_t) {
        f(ParseContentLine(line), line);
        return true;
    });
}

// One card's events. A card with a broken line, or cut short, is unreadable as a whole. The
// events of a card may not copy its name past a few times the card's size: beyond that the
// card is a flood of dates, not a contact, and counts as unreadable.
class CardReader {
public:
    CardReader(const std::string& text, ImportResult& result) : m_text(text), m_result(result) {}

    void Read(bool complete) {
        bool broken = !complete;
        NameLines names;
        ForEachProperty(m_text, [&](const std::optional<Property>& p, std::string_view line) {
            broken = broken || IsBrokenLine(line, p.has_value());
            if (p) {
                names.Take(*p);
                m_labels.Take(*p);
            }
        });
        m_name = names.Name();
        if (broken) return Unreadable();
        if (m_name.empty()) return Skip();
        m_labels.Index();
        const std::size_t firstEvent = m_result.events.size();
        ForEachProperty(m_text, [&](const std::optional<Property>& p, std::string_view) {
            if (p) ReadProperty(*p);
        });
        if (m_flood) {
            m_result.events.resize(firstEvent);
            return Unreadable();
        }
        if (m_added != 0) return;
        if (m_invalid == 0) ++m_result.withoutDate;  // dates that were wrong are counted each
        Skip();
    }

private:
    void Skip() {
        ++m_result.skipped;
        // A name stands in a line of the result: a card's whole name could be megabytes.
        if (!m_name.empty() && m_result.skippedNames.size() < kSkippedNamesShown)
            m_result.skippedNames.push_back(CutToCharacters(m_name, kSkippedNameCharacters));
    }
    void Unreadable() {
        ++m_result.unreadable;
        Skip();
    }

    void ReadProperty(const Property& p) {
        const std::string_view name = p.name;
        if (AfxEqualNoCase(name, "BDAY")) {
            AddDate(p, DecodedValue(p), Kind::birthday);
        } else if (AfxEqualNoCase(name, "ANNIVERSARY") || AfxEqualNoCase(name, "X-ANNIVERSARY") ||
                   AfxEqualNoCase(name, "X-EVOLUTION-ANNIVERSARY") ||
                   AfxEqualNoCase(name, "X-MS-ANNIVERSARY")) {
            AddDate(p, DecodedValue(p), Kind::anniversary);
        } else if (AfxEqualNoCase(name, "X-ABDATE")) {
            if (m_labels.IsAnniversary(p.group)) AddDate(p, DecodedValue(p), Kind::anniversary);
        } else if (AfxEqualNoCase(name, "X-ANDROID-CUSTOM")) {
            ReadAndroidEvent(p);
        }
    }

    // vnd.android.cursor.item/contact_event;DATE;KIND;LABEL;... with kind 1 an anniversary
    // and kind 3 a birthday; other kinds are the user's own labels.
    void ReadAndroidEvent(const Property& p) {
        const std::string value = DecodedValue(p);
        const std::vector<std::string_view> fields = SplitComponents(value, 3);
        if (fields.size() < 3 || AfxTrimBlanks(fields[0]) != "vnd.android.cursor.item/contact_event") return;
        const std::string_view kind = AfxTrimBlanks(fields[2]);
        if (kind == "1") AddDate(p, fields[1], Kind::anniversary);
        else if (kind == "3") AddDate(p, fields[1], Kind::birthday);
    }

    void CountInvalid(std::size_t& count) {
        ++m_invalid;
        ++count;
    }

    void AddDate(const Property& p, std::string_view text, Kind kind) {
        std::optional<ParsedDate> date = ParseDate(text);
        if (!date) return CountInvalid(m_result.notDates);
        // Apple writes a date without a year as 1604 and says so in a parameter.
        if (date->hasYear && date->year == 1604 && HasParameter(p, "X-APPLE-OMIT-YEAR")) {
            date->hasYear = false;
            date->year = 2000;
            date->valid = IsRealDay(20000000 + date->month * 100 + date->day);
        }
        if (!date->valid) return CountInvalid(m_result.invalidDates);
        EventRecord record;
        record.dateCode = date->year * 10000 + date->month * 100 + date->day;
        if (date->hasYear) {
            record.type = kind == Kind::birthday ? 0 : 1;
            record.message = m_name;
        } else {
            record.type = 3;
            record.message = m_name + (kind == Kind::birthday ? " (birthday)" : " (anniversary)");
        }
        m_messageBytes += record.message.size();
        if (m_messageBytes > 4 * m_text.size() + 4096) m_flood = true;
        if (m_flood) return;
        m_result.events.push_back(std::move(record));
        ++m_added;
    }

    const std::string& m_text;
    ImportResult& m_result;
    Labels m_labels;
    std::string m_name;
    std::size_t m_added = 0;
    std::size_t m_invalid = 0;
    std::size_t m_messageBytes = 0;
    bool m_flood = false;
};

}  // namespace

void ReadVCards(std::string_view bytes, ImportResult& result, ProgressReport& progress) {
    // A card is the bytes from its BEGIN line to its END line; another BEGIN or the end of the
    // source cuts it short.
    std::size_t cardStart = 0;
    bool inCard = false;
    bool keepFoldSpace = false;
    const auto finish = [&](std::size_t end, bool complete) {
        inCard = false;
        CardReader(UnfoldCard(bytes.substr(cardStart, end - cardStart), keepFoldSpace), result).Read(complete);
        return progress.At(end);
    };
    ForEachLine(bytes, [&](std::string_view line, std::size_t next) {
        const std::size_t start = static_cast<std::size_t>(line.data() - bytes.data());
        if (IsLine(line, "BEGIN:VCARD")) {
            if (inCard && !finish(start, false)) return false;
            inCard = true;
            cardStart = start;
            keepFoldSpace = false;
        }
        if (!inCard) return true;
        if (StartsWithIgnoringCase(line, "VERSION:")) keepFoldSpace = AfxTrimBlanks(line.substr(8)) == "2.1";
        if (IsLine(line, "END:VCARD")) return finish(next, true);
        return true;
    });
    if (inCard && !progress.Stopped()) finish(bytes.size(), false);
    result.cancelled = progress.Stopped();
}

}  // namespace interchange
