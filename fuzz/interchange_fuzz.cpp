// Any bytes as an address book or a calendar: the reader must end in a result, never a crash,
// undefined behaviour or a hang. What it read must then come back unchanged through an
// iCalendar export and a second import.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "interchange/interchange.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

bool SameEvents(const std::vector<interchange::EventRecord>& a, const std::vector<interchange::EventRecord>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tie(a[i].type, a[i].dateCode, a[i].message) != std::tie(b[i].type, b[i].dateCode, b[i].message))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fixed day, so that a finding reproduces on any later day.
    constexpr DateCode kToday = 19960601;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const interchange::ImportResult first = interchange::ReadContactsOrCalendar(bytes, kToday);
    if (first.kind == interchange::ImportResult::Kind::unknown) {
        Check(first.events.empty());
        return 0;
    }
    const std::string exported = interchange::WriteICalendar(first.events, "19960601T120000Z");
    const interchange::ImportResult second = interchange::ReadContactsOrCalendar(exported, kToday);
    Check(second.kind == interchange::ImportResult::Kind::calendar);
    Check(second.unreadable == 0 && second.otherRecurrences == 0 && second.pastAlarms == 0);
    Check(SameEvents(first.events, second.events));
    return 0;
}
