#pragma once

// --import and --export-ics read and write vCard and iCalendar over libical, which loads ICU:
// more than the rest of a start costs. They run in a module of their own, loaded only by them:
//
//   extern "C" int YorvelInterchangeMain(const InterchangeRequest* request);
//
// The executable carries its own C++ runtime and the module uses the shared one, so only plain
// C crosses: texts as UTF-8 pointers, the output written to the descriptors given, the exit
// status returned, and no exception.
inline constexpr const char* kInterchangeModuleName = "yorvel32-interchange.so";
inline constexpr const char* kInterchangeModuleEntry = "YorvelInterchangeMain";

enum InterchangeAction : int {
    kInterchangeImport = 0,  // source's events added to file
    kInterchangeExport = 1,  // file's events written to outFd as iCalendar
};

struct InterchangeRequest {
    int action;               // an InterchangeAction
    const char* source;       // --import: the address book or calendar; else null
    const char* file;         // the event file; null for the one used last
    const char* exeName;      // for messages: "yorvel32"
    const char* profilePath;  // the settings file
    int outFd;                // what the command prints
    int errFd;                // every message, each one line
};

using InterchangeEntry = int (*)(const InterchangeRequest* request);
