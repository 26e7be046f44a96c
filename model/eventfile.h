#pragma once

#include <cstdint>

class CArchive;
class CEventList;
class CFile;

// The event file:
//
//   offset  size  field
//   0       1+21  header, a string: "Yorvel for Win95 v2.0"
//   22      1     marker 26 (0x1A)
//   23      4     record count, written unsigned, read signed (<= 0: no records)
//   27      ...   records: type (32), date code (32, signed), message (string)
//
// Nothing follows the last record; what does is ignored. The next occurrence is not stored.
inline constexpr const char* kEventFileHeader = "Yorvel for Win95 v2.0";
inline constexpr std::uint8_t kEventFileMarker = 26;
inline constexpr const char* kFormatNotSupported = "This file format is not supported";

enum class EventFileResult {
    ok,
    formatNotSupported,  // header or marker wrong: nothing more was read, the list is untouched
};

// Storing: header, marker, then the list. Loading: nothing from an empty source (a document
// not saved yet holds no records); else header and marker (both read before either is
// checked), then the records into the list, after those already there. Throws
// CArchiveException(endOfFile) on a short file; records read before that stay in the list.
EventFileResult SerializeEventFile(CArchive& ar, CEventList& list);

// The whole of an event file open for reading, as SerializeEventFile loads it.
EventFileResult ReadEventFile(CFile& file, CEventList& list);
