#include <libical/vcc.h>
#include <libical/vobject.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "interchange/calendardate.h"
#include "interchange/readers.h"
#include "interchange/textcodec.h"

namespace interchange {

namespace {

// The library's vCard parser keeps its state in globals and prints errors unless told not to.
std::mutex g_parserMutex;
void IgnoreParserError(char*) {}

struct CardText {
    std::string text;  // unfolded, LF line ends, ready for the parser
    bool complete = false;
};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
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
    return EqualsIgnoringCase(TrimSpaces(line), what);
}

// Folded lines joined: vCard 2.1 keeps the space that starts a continuation, 3.0 and 4.0 drop
// it. The parser gets one card at a time, so a damaged card cannot take its neighbours along.
std::string UnfoldCard(const std::vector<std::string_view>& lines, bool keepFoldSpace) {
    std::string text;
    for (std::string_view line : lines) {
        if (!text.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            text.pop_back();  // the LF before the continuation
            if (!keepFoldSpace) line.remove_prefix(1);
        }
        text.append(line);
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
        if (StartsWithIgnoringCase(line, "VERSION:")) keepFoldSpace = TrimSpaces(line.substr(8)) == "2.1";
        current.push_back(line);
        if (IsLine(line, "END:VCARD")) finish(true);
    }
    if (inCard) finish(false);
    return cards;
}

// A property's text as stored bytes; the parser widens each byte to one wide character.
std::string RawValue(VObject* property) {
    switch (vObjectValueType(property)) {
    case VCVT_STRINGZ: {
        const char* s = vObjectStringZValue(property);
        return s ? s : "";
    }
    case VCVT_USTRINGZ: {
        const wchar_t* u = vObjectUStringZValue(property);
        std::string out;
        if (u)
            for (; *u; ++u) out += static_cast<char>(*u);
        return out;
    }
    default:
        return {};
    }
}

VObject* FindParameter(VObject* property, std::string_view name) {
    VObjectIterator it;
    initPropIterator(&it, property);
    while (moreIteration(&it)) {
        VObject* p = nextVObject(&it);
        if (EqualsIgnoringCase(vObjectName(p), name)) return p;
    }
    return nullptr;
}

std::string ParameterValue(VObject* property, std::string_view name) {
    VObject* p = FindParameter(property, name);
    return p ? RawValue(p) : std::string();
}

// Backslash escapes of 3.0 and 4.0 (also written by many 2.1 exporters); a line break in a
// name becomes a space, since an event's message is one line.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            if (next == 'n' || next == 'N') out += ' ';
            else out += next;
        } else if (text[i] == '\n' || text[i] == '\r') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string PropertyText(VObject* property) {
    return std::string(TrimSpaces(Unescape(ToUtf8(RawValue(property), ParameterValue(property, "CHARSET")))));
}

std::string ChildText(VObject* property, const char* childName) {
    VObject* child = isAPropertyOf(property, childName);
    return child ? PropertyText(child) : std::string();
}

std::string CardName(VObject* card) {
    if (VObject* fn = isAPropertyOf(card, VCFullNameProp)) {
        std::string name = PropertyText(fn);
        if (!name.empty()) return name;
    }
    if (VObject* n = isAPropertyOf(card, VCNameProp)) {
        std::string given = ChildText(n, VCGivenNameProp);
        const std::string family = ChildText(n, VCFamilyNameProp);
        if (!given.empty() && !family.empty()) given += ' ';
        given += family;
        if (!given.empty()) return given;
    }
    if (VObject* org = isAPropertyOf(card, VCOrgProp)) {
        std::string name = ChildText(org, VCOrgNameProp);
        if (name.empty()) name = PropertyText(org);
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
    text = TrimSpaces(text);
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

class CardReader {
public:
    CardReader(VObject* card, ImportResult& result) : card_(card), result_(result) {}

    void Read() {
        name_ = CardName(card_);
        if (name_.empty()) return;
        VObjectIterator it;
        initPropIterator(&it, card_);
        while (moreIteration(&it)) ReadProperty(nextVObject(&it));
        if (added_ == 0 && invalid_ == 0) ++result_.withoutDate;
    }

private:
    void ReadProperty(VObject* p) {
        const std::string_view name = vObjectName(p);
        if (EqualsIgnoringCase(name, VCBirthDateProp)) {
            AddDate(p, RawValue(p), Kind::birthday);
        } else if (EqualsIgnoringCase(name, "ANNIVERSARY") || EqualsIgnoringCase(name, "X-ANNIVERSARY") ||
                   EqualsIgnoringCase(name, "X-EVOLUTION-ANNIVERSARY") ||
                   EqualsIgnoringCase(name, "X-MS-ANNIVERSARY")) {
            AddDate(p, RawValue(p), Kind::anniversary);
        } else if (EqualsIgnoringCase(name, "X-ABDATE")) {
            if (IsAnniversaryLabel(ParameterValue(p, VCGroupingProp))) AddDate(p, RawValue(p), Kind::anniversary);
        } else if (EqualsIgnoringCase(name, "X-ANDROID-CUSTOM")) {
            ReadAndroidEvent(p);
        }
    }

    // An Apple labelled date belongs to the X-ABLabel of the same group (item1.X-ABDATE,
    // item1.X-ABLabel).
    bool IsAnniversaryLabel(const std::string& group) {
        if (group.empty()) return false;
        VObjectIterator it;
        initPropIterator(&it, card_);
        while (moreIteration(&it)) {
            VObject* p = nextVObject(&it);
            if (!EqualsIgnoringCase(vObjectName(p), "X-ABLabel")) continue;
            if (!EqualsIgnoringCase(ParameterValue(p, VCGroupingProp), group)) continue;
            const std::string label = PropertyText(p);
            return EqualsIgnoringCase(label, "_$!<Anniversary>!$_") || EqualsIgnoringCase(label, "Anniversary");
        }
        return false;
    }

    // vnd.android.cursor.item/contact_event;DATE;KIND;LABEL;... with kind 1 an anniversary
    // and kind 3 a birthday; other kinds are the user's own labels.
    void ReadAndroidEvent(VObject* p) {
        const std::string value = RawValue(p);
        std::vector<std::string_view> fields;
        std::string_view rest = value;
        for (;;) {
            const std::size_t semicolon = rest.find(';');
            fields.push_back(rest.substr(0, semicolon));
            if (semicolon == std::string_view::npos) break;
            rest.remove_prefix(semicolon + 1);
        }
        if (fields.size() < 3 || TrimSpaces(fields[0]) != "vnd.android.cursor.item/contact_event") return;
        const std::string_view kind = TrimSpaces(fields[2]);
        if (kind == "1") AddDate(p, fields[1], Kind::anniversary);
        else if (kind == "3") AddDate(p, fields[1], Kind::birthday);
    }

    void AddDate(VObject* p, std::string_view text, Kind kind) {
        std::optional<ParsedDate> date = ParseDate(text);
        if (!date) {
            ++invalid_;
            ++result_.invalidDates;
            return;
        }
        // Apple writes a date without a year as 1604 and says so in a parameter.
        if (date->hasYear && date->year == 1604 && FindParameter(p, "X-APPLE-OMIT-YEAR")) {
            date->hasYear = false;
            date->year = 2000;
            date->valid = IsRealDate(2000, date->month, date->day);
        }
        if (!date->valid) {
            ++invalid_;
            ++result_.invalidDates;
            return;
        }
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

    VObject* card_;
    ImportResult& result_;
    std::string name_;
    std::size_t added_ = 0;
    std::size_t invalid_ = 0;
};

struct VObjectListDeleter {
    void operator()(VObject* list) const { cleanVObjects(list); }
};

}  // namespace

void ReadVCards(std::string_view bytes, ImportResult& result) {
    std::lock_guard lock(g_parserMutex);
    registerMimeErrorHandler(IgnoreParserError);
    for (CardText& card : SplitCards(bytes)) {
        // The parser reads up to a NUL whatever length it is given.
        if (!card.complete || card.text.find('\0') != std::string::npos) {
            ++result.unreadable;
            continue;
        }
        std::unique_ptr<VObject, VObjectListDeleter> list(
            Parse_MIME(card.text.c_str(), static_cast<unsigned long>(card.text.size())));
        VObject* object = list.get();
        if (!object || !EqualsIgnoringCase(vObjectName(object), "VCARD")) {
            ++result.unreadable;
            continue;
        }
        CardReader(object, result).Read();
    }
    cleanStrTbl();
}

}  // namespace interchange
