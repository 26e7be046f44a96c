#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/decide.h"

namespace calsync {

// What a pass did, as the user is told it.
struct SyncCounts {
    std::size_t sent = 0;
    std::size_t received = 0;  // added here, or replacing an event here
    std::size_t removedHere = 0;
    std::size_t removedThere = 0;
    std::size_t leftAlone = 0;  // objects new or changed on the server that hold no event of the file

    SyncCounts& operator+=(const SyncCounts& other);
    bool operator==(const SyncCounts&) const = default;
};

// What a pass did with the events of the address books' cards. changed counts the events of a
// changed card that were replaced by another (a birthday corrected, a name changed); an event a
// changed card gains counts as added, one it loses as removed. skipped counts the cards that
// could not be read: their events, if any, stay as they were.
struct ContactCounts {
    std::size_t added = 0;
    std::size_t changed = 0;
    std::size_t removed = 0;
    std::size_t skipped = 0;
    bool operator==(const ContactCounts&) const = default;
};

// The counts of the actions that were done; results[i] is the end of actions[i].
SyncCounts CountDone(const std::vector<SyncAction>& actions, const std::vector<ActionResult>& results);

// "Sent 2, received 1, removed 1 here and 0 there, 3 left alone.", or "Nothing to do."
std::string ResultLine(const SyncCounts& counts);
// The same, and the contacts' events apart when there were any: "Sent 0, received 1, removed 0
// here and 0 there, 0 left alone; contacts: 3 added, 1 changed, 0 removed." with ", 1 card
// skipped" before the stop when one was.
std::string ResultLine(const SyncCounts& counts, const ContactCounts& contacts);
// Both kinds of counts, as one result line tells them.
struct ResultCounts {
    SyncCounts calendar;
    ContactCounts contacts;
    bool operator==(const ResultCounts&) const = default;
};

// The counts back from ResultLine's text, either form; none for any other text.
std::optional<ResultCounts> ParseResultLine(std::string_view line);

// The same counts for a status bar, the counts that are not 0 alone: "Synchronized: 1 received.",
// "Synchronized: 2 sent, 1 removed there.", "Synchronized: 1 sent; contacts: 3 added.", or
// "Synchronized." when nothing changed.
std::string StatusLine(const ResultCounts& counts);

}  // namespace calsync
