#pragma once

// What every interchange target checks once a reader is done with its bytes: it ended in a
// result, and what it read comes back unchanged through an iCalendar export and an import.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "interchange/interchange.h"
#include "interchange/readers.h"
#include "fuzz/check.h"

namespace fuzzcheck {

// A fixed day, so that a finding reproduces on any later day.
constexpr DateCode kToday = 19960601;

inline bool SameEvents(const std::vector<interchange::EventRecord>& a, const std::vector<interchange::EventRecord>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tie(a[i].type, a[i].dateCode, a[i].message) != std::tie(b[i].type, b[i].dateCode, b[i].message))
            return false;
    return true;
}

inline void CheckRoundTrip(const interchange::ImportResult& first) {
    const std::string exported = interchange::WriteICalendar(first.events, "19960601T120000Z");
    const interchange::ImportResult second = interchange::ReadContactsOrCalendar(exported, kToday);
    Check(second.kind == interchange::ImportResult::Kind::calendar);
    Check(second.unreadable == 0 && second.otherRecurrences == 0 && second.pastAlarms == 0);
    Check(SameEvents(first.events, second.events));
}

// The bytes given to one reader as a source of the given kind, then checked.
template <class Reader>
int ReadAndCheck(const std::uint8_t* data, std::size_t size, interchange::ImportResult::Kind kind, Reader&& read) {
    interchange::ImportResult result;
    result.kind = kind;
    const interchange::ReadProgress none;
    interchange::ProgressReport progress(none, size);
    read(std::string_view(reinterpret_cast<const char*>(data), size), result, progress);
    CheckRoundTrip(result);
    return 0;
}

}  // namespace fuzzcheck
