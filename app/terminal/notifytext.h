#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/datecode.h"
#include "model/missed.h"
#include "model/upcoming.h"

// The words of the desktop notification that --notify sends: a summary that counts what it
// tells, and one body line per event, missed ones first.
struct NotificationText {
    std::string summary;
    std::vector<std::string> lines;  // plain text
    std::size_t missedLines = 0;     // the first lines: the missed section with its heading

    bool empty() const { return lines.empty(); }
    std::string Body() const;        // the lines, one per line
    std::string MarkupBody() const;  // the same for a server that reads markup in the body
};

// At most this many event lines; the rest are counted in one more line.
inline constexpr std::size_t kMostNotifiedEvents = 10;
// An event's text is cut to this many characters, the last an ellipsis: more than a
// notification shows, and the whole message stays far below what the bus carries.
inline constexpr std::size_t kMostNotifiedCharacters = 200;

// rows are the listing's; missed and window come from MissedOccurrences and MissedDays.
NotificationText BuildNotificationText(const std::vector<UpcomingRow>& rows,
                                       const std::vector<EventEntry>& missed,
                                       const MissedWindow& window, DateCode today,
                                       std::int32_t warningDays, bool showAll);

// "Today", "Tomorrow", else a short date: "Sat 26 Dec".
std::string NotifiedDay(DateCode day, DateCode today);

// <, >, & and " as entities, so that a text inside markup (a notification body, an XML
// element or attribute) shows as typed.
std::string EscapeMarkup(std::string_view text);
