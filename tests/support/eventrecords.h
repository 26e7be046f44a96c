#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/eventlist.h"
#include "platform/core/archive.h"

// The record part of an event file (the count, then each record) for these records: anything
// with a type, a date code and a message.
template <class Event>
std::vector<std::uint8_t> EventRecordBytes(const std::vector<Event>& events) {
    std::vector<std::uint8_t> bytes;
    CArchive ar(bytes);
    ar.WriteUInt32(static_cast<std::uint32_t>(events.size()));
    for (const auto& e : events) {
        ar.WriteInt32(e.type);
        ar.WriteInt32(e.dateCode);
        ar.WriteString(e.message);
    }
    ar.Close();
    return bytes;
}

// Loads the records into list as reading a file of them would, on the given day.
template <class Event>
void LoadEventRecords(CEventList& list, const std::vector<Event>& events, DateCode today) {
    const std::vector<std::uint8_t> bytes = EventRecordBytes(events);
    CArchive ar{std::span<const std::uint8_t>(bytes)};
    list.Load(ar, today);
}
