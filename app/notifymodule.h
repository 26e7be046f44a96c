#pragma once

#include <string>

// The desktop notification goes out through the session bus from a module of its own (Qt Core
// and Qt D-Bus, no Qt Gui), loaded only by --notify:
//
//   extern "C" int YorvelNotifyMain(const NotifyRequest& request, std::string& error);
inline constexpr const char* kNotifyModuleName = "yorvel32-notify.so";
inline constexpr const char* kNotifyModuleEntry = "YorvelNotifyMain";

struct NotifyRequest {
    std::string appName;     // "Yorvel"
    std::string icon;        // "yorvel32"
    std::string summary;
    std::string body;        // plain text, for a server that shows the body as it stands
    std::string markupBody;  // the same escaped, for a server that reads markup in the body
    std::string actionLabel; // the default action's label; empty for none
    int waitMilliseconds = 0;  // the longest wait for the notification to end
};

// What became of a notification, or why there is none.
enum NotifyOutcome : int {
    kNotifyFailed = -1,  // no session bus, no service, or an error: error says which
    kNotifyClosed = 0,   // closed, dismissed or expired
    kNotifyActivated = 1,  // the default action was used
    kNotifyWaitedOut = 2,  // still shown when the wait ended
};

using NotifyEntry = int (*)(const NotifyRequest& request, std::string& error);
