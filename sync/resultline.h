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

// The counts of the actions that were done; results[i] is the end of actions[i].
SyncCounts CountDone(const std::vector<SyncAction>& actions, const std::vector<ActionResult>& results);

// "Sent 2, received 1, removed 1 here and 0 there, 3 left alone.", or "Nothing to do."
std::string ResultLine(const SyncCounts& counts);
// The counts back from ResultLine's text; none for any other text.
std::optional<SyncCounts> ParseResultLine(std::string_view line);

// The same counts for a status bar, the counts that are not 0 alone: "Synchronized: 1 received.",
// "Synchronized: 2 sent, 1 removed there.", or "Synchronized." when nothing changed.
std::string StatusLine(const SyncCounts& counts);

}  // namespace calsync
