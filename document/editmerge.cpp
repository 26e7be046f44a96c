/*
 * Counts each distinct event in the document against base, then walks the disk list with those
 * differences to build the merged result.
 */
#include "document/editmerge.h"

#include <map>
#include <string>
#include <tuple>

namespace {
using Key = std::tuple<std::int32_t, DateCode, std::string>;
}  // namespace

std::vector<CEventList::NewEvent> MergeEdits(const CEventList& disk, const std::vector<CEventList::NewEvent>& base,
                                             const CEventList& current) {
    // Per event: how many more the document holds than base did (negative: removed here).
    std::map<Key, long> edits;
    for (const EventEntry& e : current) ++edits[{e.m_nType, e.m_nDateCode, std::string(e.m_strMessage)}];
    for (const CEventList::NewEvent& e : base) --edits[{e.type, e.dateCode, e.message}];

    // With two equal events in base and one in the document, the count is -1: the first twin on
    // disk is dropped, raising it to 0, and the second is kept.
    std::vector<CEventList::NewEvent> merged;
    merged.reserve(disk.GetCount() + current.GetCount());
    for (const EventEntry& e : disk) {
        const auto it = edits.find({e.m_nType, e.m_nDateCode, std::string(e.m_strMessage)});
        if (it != edits.end() && it->second < 0) {
            ++it->second;  // removed here since base
            continue;
        }
        merged.push_back({e.m_nType, e.m_nDateCode, std::string(e.m_strMessage)});
    }
    // Counts still negative had no match left on disk, so they add nothing.
    for (const auto& [key, count] : edits)
        for (long n = 0; n < count; ++n) merged.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key)});
    return merged;
}
