#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/eventfile.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "tests/support/testenv.h"

// Writes the list to path exactly as the program saves it.
inline void WriteEventFile(const std::string& path, CEventList& list) {
    std::vector<std::uint8_t> bytes;
    CArchive ar(bytes);
    SerializeEventFile(ar, list);
    ar.Close();
    WriteFileBytes(path, bytes);
}

// An event file of these records in dir, written the way the program writes it; its path.
// A record is anything with a type, a date code and a message.
template <class Event = CEventList::NewEvent>
inline std::string WriteEvents(const ScopedTempDir& dir, const std::string& name,
                               const std::vector<Event>& events) {
    CEventList list;
    for (const auto& e : events)
        list.AddEvent(e.type, e.dateCode, e.message);
    const std::string path = dir.file(name);
    WriteEventFile(path, list);
    return path;
}
