#pragma once

// The framework's own message texts, shared by the window and the terminal listing.
namespace fwstr {
inline constexpr const char* kUntitled = "Untitled";
inline constexpr const char* kSaveChangesTo = "Save changes to %1?";
inline constexpr const char* kUnexpectedFileFormat = "Unexpected file format.";
inline constexpr const char* kFailedToOpenDoc = "Failed to open document.";
inline constexpr const char* kFailedToSaveDoc = "Failed to save document.";
inline constexpr const char* kFailedToCreateDoc = "Failed to create empty document.";
// Before a save would replace a version of the file that another program wrote.
inline constexpr const char* kChangedByAnotherProgram =
    "%1 was changed by another program since it was opened. Replace it with the events shown here?";
inline constexpr const char* kAllFilesFilter = "All Files (*.*)";
// At the start after a run that was ended (a signal, the session's end) with unsaved changes.
inline constexpr const char* kRecoveredEventsIn =
    "Yorvel was ended while it had unsaved changes. Those events were saved in:\n%1\n\n"
    "To keep them, open the file and save it with Save As.";
inline constexpr const char* kRecoveredEventsOfIn =
    "Yorvel was ended while it had unsaved changes to %1. Those events were saved in:\n%2\n\n"
    "To keep them, open that file and save it with Save As.";
}  // namespace fwstr
