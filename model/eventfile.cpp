#include "model/eventfile.h"

#include <algorithm>
#include <string>
#include <utility>

#include "model/datecode.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"

namespace {

// The smallest record: type, date code and a one-byte length of an empty message. A count
// is only a claim; the file's size says how many records it can really hold.
constexpr std::uint64_t kMinRecordSize = 4 + 4 + 1;

}  // namespace

EventFileResult SerializeEventFile(CArchive& ar, CEventList& list) {
    if (ar.IsStoring()) {
        ar.WriteString(kEventFileHeader);
        ar.WriteByte(kEventFileMarker);
        list.Serialize(ar);
        return EventFileResult::ok;
    }
    const std::string header = ar.ReadString();
    const std::uint8_t marker = ar.ReadByte();
    if (header != kEventFileHeader || marker != kEventFileMarker) return EventFileResult::formatNotSupported;
    list.Serialize(ar);
    return EventFileResult::ok;
}

void CEventList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt32(static_cast<std::uint32_t>(GetCount()));
        for (const EventEntry& entry : *this) {
            ar.WriteInt32(entry.m_nType);
            ar.WriteInt32(entry.m_nDateCode);
            ar.WriteString(entry.m_strMessage);
        }
        return;
    }
    const std::int32_t count = ar.ReadInt32();
    if (count <= 0) return;
    // A record's text is at most what the file has left, so the file's size bounds both.
    const std::uint64_t left = ar.BytesRemaining();
    Batch batch;
    batch.Reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count),
                                                                   left / kMinRecordSize)),
                  static_cast<std::size_t>(left));
    try {
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t type = ar.ReadInt32();
            const DateCode dateCode = ar.ReadInt32();
            batch.Add(type, dateCode, ar.ReadString());
        }
    } catch (...) {
        // A file cut short keeps the records before the cut; the caller still hears of it.
        AddEvents(std::move(batch), TodayDateCode());
        throw;
    }
    AddEvents(std::move(batch), TodayDateCode());
}
