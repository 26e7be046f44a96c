#pragma once

// The settings file:
//
//   [Event Codes]        Warning Days=30     Show All=0
//   [Recent File List]   File1=/full/path.evt ... File4
//   [Settings]           PreviewPages        (written back only when not 0)
//   [Recovered Events]   File1=...           (the framework's: recovery files not yet told
//                                             about, removed once the start has told them)
namespace settings {
inline constexpr const char* kEventCodes = "Event Codes";
inline constexpr const char* kWarningDays = "Warning Days";
inline constexpr int kDefaultWarningDays = 30;
inline constexpr const char* kShowAll = "Show All";
inline constexpr int kDefaultShowAll = 0;
inline constexpr const char* kRecentFileList = "Recent File List";
inline constexpr const char* kRecentEntryFormat = "File%d";
inline constexpr const char* kLastFileKey = "File1";
inline constexpr int kRecentFileCount = 4;
inline constexpr const char* kSettings = "Settings";
inline constexpr const char* kPreviewPages = "PreviewPages";
}  // namespace settings
