#include "interchange/interchange.h"

#include "interchange/readers.h"
#include "interchange/textcodec.h"
#include "platform/core/asciitext.h"

namespace interchange {

namespace {

// The first BEGIN line names the kind; what comes before it (a byte order mark, blank lines,
// a mail header) does not matter.
ImportResult::Kind KindOf(std::string_view bytes) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = AfxTrimBlanks(bytes.substr(start, end - start));
        if (AfxEqualNoCase(line, "BEGIN:VCARD")) return ImportResult::Kind::contacts;
        if (AfxEqualNoCase(line, "BEGIN:VCALENDAR")) return ImportResult::Kind::calendar;
        start = end + 1;
    }
    return ImportResult::Kind::unknown;
}

}  // namespace

ImportResult ReadContactsOrCalendar(std::string_view bytes, DateCode today,
                                    const ReadProgress& progress) {
    ImportResult result;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    ProgressReport report(progress, bytes.size());
    result.kind = KindOf(bytes);
    if (result.kind == ImportResult::Kind::contacts) ReadVCards(bytes, result, report);
    else if (result.kind == ImportResult::Kind::calendar) ReadICalendar(bytes, today, result, report);
    return result;
}

}  // namespace interchange
