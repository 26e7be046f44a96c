/*
 * Turns upcoming and missed events into the summary and body lines of a desktop notification.
 * BuildNotificationText fills the summary first, then the lines, with missed events ahead of
 * coming ones under a shared cap. The lines stay plain text; escaping happens only when MarkupBody
 * joins them, so the same object serves both kinds of server.
 */
#include "app/terminal/notifytext.h"

#include "app/terminal/listing.h"
#include "platform/core/asciitext.h"
#include "platform/core/utf8.h"

namespace {

// The text is cleaned before it is cut, so the limit counts the characters that are shown.
std::string NotifiedMessage(std::string_view message) {
    return CutToCharacters(Printable(message), kMostNotifiedCharacters);
}

std::string EventLine(DateCode day, std::string_view message, const std::string& years,
                      DateCode today) {
    std::string line = NotifiedDay(day, today) + ": " + NotifiedMessage(message);
    // Years arrive as text, so the singular is matched on "1" and "-1"; an empty string leaves the
    // bracket out.
    if (!years.empty()) line += " (" + years + (years == "1" || years == "-1" ? " year)" : " years)");
    return line;
}

}  // namespace

std::string NotificationText::Body() const {
    std::string body;
    for (const std::string& line : lines) {
        if (!body.empty()) body += '\n';
        body += line;
    }
    return body;
}

std::string NotificationText::MarkupBody() const { return EscapeMarkup(Body()); }

std::string NotifiedDay(DateCode day, DateCode today) {
    if (day == today) return "Today";
    if (day == AddDaysToDateCode(today, 1)) return "Tomorrow";
    std::string text = FormatDateCode(day, "%a %d %b");
    // Drops the day's leading zero, which follows a three-letter weekday and a space: "Sat 05 Dec"
    // becomes "Sat 5 Dec".
    if (text.size() > 4 && text[4] == '0') text.erase(4, 1);
    return text;
}

std::string EscapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // One pass over the input, so the & of an entity just written is not escaped again.
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c; break;
        }
    }
    return out;
}

NotificationText BuildNotificationText(const std::vector<UpcomingRow>& rows,
                                       const std::vector<EventEntry>& missed,
                                       const MissedWindow& window, DateCode today,
                                       std::int32_t warningDays, bool showAll) {
    NotificationText text;
    const std::size_t total = missed.size() + rows.size();
    if (total == 0) return text;

    // A lone event is named in the summary only when it falls today and has text; otherwise events
    // are counted.
    if (rows.size() == 1 && missed.empty() && rows[0].entry->m_nNextCode == today &&
        !rows[0].message.empty()) {
        text.summary = NotifiedMessage(rows[0].message) + " today";
    } else if (!rows.empty()) {
        text.summary = AfxCounted(rows.size(), "event", "events");
        if (!showAll) text.summary += " " + DueSpanText(warningDays);
        if (!missed.empty()) text.summary += ", " + std::to_string(missed.size()) + " missed";
    } else {
        text.summary = AfxCounted(missed.size(), "missed event", "missed events");
    }

    std::size_t told = 0;
    auto add = [&](DateCode day, std::string_view message, const std::string& years) {
        // told also counts events past the cap, and headings don't count. With 8 missed and 5
        // coming, 2 coming ones fit and the last line says "and 3 more".
        if (told++ < kMostNotifiedEvents) text.lines.push_back(EventLine(day, message, years, today));
    };
    if (!missed.empty()) {
        text.lines.push_back("Missed since " + NotifiedDay(window.from, today) + ":");
        for (const EventEntry& entry : missed) add(entry.m_nNextCode, entry.m_strMessage, UpcomingYears(entry));
        // Taken before "Coming up:" is added, so that heading stays outside the missed section.
        text.missedLines = text.lines.size();
        if (!rows.empty() && told < kMostNotifiedEvents) text.lines.push_back("Coming up:");
    }
    for (const UpcomingRow& row : rows) add(row.entry->m_nNextCode, row.message, row.years);
    if (total > kMostNotifiedEvents) text.lines.push_back("and " + std::to_string(total - kMostNotifiedEvents) + " more");
    return text;
}
