#pragma once

#include <string_view>

// The settings file's sections and keys, for the program and the framework alike. Values are
// text; integers as signed decimals. Every key may be missing, giving its default.
//
//   section              key             value                         written
//   [Event Codes]        Warning Days    days the listing reaches, 30  at every exit
//                        Show All        0 or 1, 0                     at every exit
//                        Last Reminded   date code of the last --notify  by every --notify
//   [Recent File List]   File1 ... File4 full path, newest first       at exit: section deleted,
//                                                                      non-empty entries written
//   [Settings]           PreviewPages    integer, 0                    at exit, only when not 0
//   [Recovered Events]   File1 ...       full path of a recovery file  when a signal or the
//                                        not yet told about            session's end kept
//                                                                      unsaved events; an entry
//                                                                      goes once the start has
//                                                                      told it
//                        Origin1 ...     full path of the file its     with File<n>, when the
//                                        events came from              events had a file
//   [Recovery Files Told] File1 ...      full path of a recovery file  as the start tells each
//                        Origin1 ...     already told about, and its   one; files since removed
//                                        origin as above               are dropped, and so is a
//                                                                      file saved under another
//                                                                      name
//
// Start-up reads File1 straight from the file, after the two settings, to reopen the last
// file; the terminal listing makes the same three reads and writes nothing.
namespace settings {
inline constexpr const char* kEventCodes = "Event Codes";
inline constexpr const char* kWarningDays = "Warning Days";
inline constexpr int kDefaultWarningDays = 30;
inline constexpr const char* kShowAll = "Show All";
inline constexpr int kDefaultShowAll = 0;
inline constexpr const char* kLastReminded = "Last Reminded";
inline constexpr const char* kRecentFileList = "Recent File List";
inline constexpr const char* kRecentEntryFormat = "File%d";
inline constexpr const char* kLastFileKey = "File1";
inline constexpr int kRecentFileCount = 4;
inline constexpr const char* kSettings = "Settings";
inline constexpr const char* kPreviewPages = "PreviewPages";
inline constexpr const char* kRecoveredEvents = "Recovered Events";
inline constexpr const char* kToldRecoveryFiles = "Recovery Files Told";
inline constexpr const char* kRecoveredEntryFormat = "File%d";
inline constexpr const char* kRecoveryOriginFormat = "Origin%d";
// "[Calendar Server <hash of the event file's full path>]", with that path in File.
inline constexpr std::string_view kCalendarServerHead = "Calendar Server ";
inline constexpr const char* kCalendarServerFile = "File";
}  // namespace settings
