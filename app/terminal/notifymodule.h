#pragma once

// The desktop notification goes out through the session bus from a module of its own (Qt Core
// and Qt D-Bus, no Qt Gui), loaded only by --notify:
//
//   extern "C" int YorvelNotifyMain(const NotifyRequest* request, char* error, int errorSize);
//
// The executable carries its own C++ runtime and the module uses the shared one, so only plain
// C crosses: texts as UTF-8 pointers, the error written into the caller's buffer (cut to fit,
// always terminated), and no exception.
inline constexpr const char* kNotifyModuleName = "yorvel32-notify.so";
inline constexpr const char* kNotifyModuleEntry = "YorvelNotifyMain";

struct NotifyRequest {
    const char* appName;      // "Yorvel"
    const char* icon;         // "yorvel32"
    const char* summary;
    const char* body;         // plain text, for a server that shows the body as it stands
    const char* markupBody;   // the same escaped, for a server that reads markup in the body
    const char* actionLabel;  // the default action's label; empty for none
    int waitMilliseconds;     // the longest wait for the notification to end
    int serviceMilliseconds;  // the longest wait for the service to appear on the bus
    int callMilliseconds;     // the longest wait for each reply of the bus or the service
    // Called once the service has taken the notification (Notify returned its id), before
    // the wait for its end; it must not throw.
    void (*taken)(void* context);
    void* takenContext;
};

// What became of a notification, or why there is none.
enum NotifyOutcome : int {
    kNotifyFailed = -1,  // no session bus, no service, or an error: error says which
    kNotifyClosed = 0,   // closed, dismissed or expired
    kNotifyActivated = 1,  // the default action was used
    kNotifyWaitedOut = 2,  // still shown when the wait ended, or the bus went away
};

inline constexpr int kNotifyErrorSize = 1024;
using NotifyEntry = int (*)(const NotifyRequest* request, char* error, int errorSize);
