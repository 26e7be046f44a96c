/*
 * Saves or loads an event list through one function: the archive's direction decides whether the
 * header and marker are written or checked, and CEventList::Serialize then carries the count and
 * records.
 */
#include "model/eventfile.h"

#include <string>

#include "model/datecode.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"

EventFileResult SerializeEventFile(CArchive& ar, CEventList& list) {
    if (ar.IsStoring()) {
        ar.WriteString(kEventFileHeader);
        ar.WriteByte(kEventFileMarker);
        list.Serialize(ar);
        return EventFileResult::ok;
    }
    // A file of no bytes at all is a document not saved yet (a claimed name, the desktop's New
    // document): no records, and nothing to check.
    if (ar.BytesRemaining() == 0) return EventFileResult::ok;
    const std::string header = ar.ReadString();
    const std::uint8_t marker = ar.ReadByte();
    if (header != kEventFileHeader || marker != kEventFileMarker) return EventFileResult::formatNotSupported;
    list.Serialize(ar);
    return EventFileResult::ok;
}

EventFileResult ReadEventFile(CFile& file, CEventList& list) {
    CArchive ar(file, CArchive::load);
    const EventFileResult result = SerializeEventFile(ar, list);
    ar.Close();
    return result;
}

void CEventList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt32(static_cast<std::uint32_t>(GetCount()));
        for (const EventEntry& entry : *this) {
            // Load reads these three fields in this same order with nothing between records, so a
            // change here must be matched there.
            ar.WriteInt32(entry.m_nType);
            ar.WriteInt32(entry.m_nDateCode);
            ar.WriteString(entry.m_strMessage);
        }
        return;
    }
    // Today is taken once, so a load running past midnight still judges every record by the same
    // date.
    Load(ar, TodayDateCode());
}
