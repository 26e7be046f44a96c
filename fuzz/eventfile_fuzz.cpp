// Any bytes through the event file reader: it must end in a result or the archive's end of
// file, never a crash, undefined behaviour or an allocation the input cannot pay for. Whatever
// it read must then survive a save and a reload unchanged.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "model/datecode.h"
#include "model/eventfile.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "fuzz/check.h"

namespace {

using Record = std::tuple<std::int32_t, DateCode, DateCode, std::string>;

std::vector<Record> Records(const CEventList& list) {
    std::vector<Record> out;
    for (const EventEntry& e : list) out.emplace_back(e.m_nType, e.m_nDateCode, e.m_nNextCode, e.m_strMessage);
    return out;
}

std::vector<std::uint8_t> Save(CEventList& list) {
    std::vector<std::uint8_t> out;
    CArchive ar(out);
    SerializeEventFile(ar, list);
    ar.Close();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fixed day, so that a finding reproduces on any later day.
    static const bool fixed = (SetTodayForTesting(19960601), true);
    (void)fixed;

    CEventList list;
    try {
        CArchive ar(std::span<const std::uint8_t>(data, size));
        if (SerializeEventFile(ar, list) == EventFileResult::formatNotSupported) {
            Check(list.IsEmpty());
            return 0;
        }
    } catch (const CArchiveException& e) {
        Check(e.m_cause == CArchiveException::endOfFile);
        // The records before the cut are kept: they must round-trip as well.
    }

    const std::vector<std::uint8_t> saved = Save(list);
    const std::vector<std::uint8_t>& savedRef = saved;
    CEventList reread;
    CArchive ar(savedRef);
    Check(SerializeEventFile(ar, reread) == EventFileResult::ok);
    Check(ar.BytesRemaining() == 0);
    Check(Records(reread) == Records(list));
    Check(Save(reread) == saved);
    return 0;
}
