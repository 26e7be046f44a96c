#pragma once

// --server, --sync, --contacts and --import from a server speak to a calendar server over Qt Network and keep the password in the
// desktop's secret store: a module of their own, loaded only by them, so that no other command
// pays for Qt Network or TLS:
//
//   extern "C" int YorvelSyncMain(const SyncRequest* request);
//
// As across the other modules' boundaries, only plain C crosses: UTF-8 texts, the descriptors
// to read the password from and to write to, and the exit status.
inline constexpr const char* kSyncModuleName = "yorvel32-sync.so";
inline constexpr const char* kSyncModuleEntry = "YorvelSyncMain";

enum SyncAction : int {
    kSyncShowServer = 0,  // --server [FILE]: the setting printed
    kSyncSetServer = 1,   // --server URL [--user NAME] [FILE]
    kSyncServerOff = 2,   // --server off [FILE]
    kSyncPass = 3,        // --sync [FILE]
    kSyncContacts = 4,    // --contacts [on|off] [FILE]: server is "on", "off", or null to print
    kSyncImport = 5,      // --import URL [--user NAME] [FILE]: server is the URL
};

struct SyncRequest {
    int action;               // a SyncAction
    const char* server;       // kSyncSetServer, kSyncImport: the address; kSyncContacts: on, off
    const char* user;         // kSyncSetServer, kSyncImport: --user, or null for none
    const char* file;         // the event file; null for the one used last
    const char* exeName;      // for messages: "yorvel32"
    const char* profilePath;  // the settings file
    int inFd;                 // where a password is read from
    int outFd;
    int errFd;
};

using SyncEntry = int (*)(const SyncRequest* request);
