#pragma once

// The program's resource ids; the framework's standard ids come with fwids.h.
#include "platform/core/fwids.h"

inline constexpr unsigned IDR_MAINFRAME = 128;  // menu, accelerators, toolbar, icon, document string
inline constexpr unsigned IDB_EVENT_TYPES = 132;

// Dialog templates.
inline constexpr unsigned IDD_ABOUTBOX = 100;
inline constexpr unsigned IDD_EVENT_ENTRY = 127;
inline constexpr unsigned IDD_EVENTS_FORM = 130;
inline constexpr unsigned IDD_CALENDAR_SERVER = 133;
inline constexpr unsigned IDD_PASSWORD = 134;
inline constexpr unsigned IDD_WARNING_DAYS = 30722;

// Controls of IDD_EVENT_ENTRY.
inline constexpr int IDC_DAY = 1001;
inline constexpr int IDC_MONTH = 1002;
inline constexpr int IDC_YEAR = 1003;
inline constexpr int IDC_MESSAGE = 1005;
inline constexpr int IDC_EVENT_TYPE = 1006;
// Controls of IDD_WARNING_DAYS.
inline constexpr int IDC_WARNING_DAYS = 1022;
// Controls of IDD_EVENTS_FORM.
inline constexpr int IDC_TODAY = 1001;
inline constexpr int IDC_TODAY_FRAME = 1002;
inline constexpr int IDC_EVENT_LIST = 1004;
// Controls of IDD_CALENDAR_SERVER and IDD_PASSWORD.
inline constexpr int IDC_SERVER_ADDRESS = 1030;
inline constexpr int IDC_SERVER_USER = 1031;
inline constexpr int IDC_SERVER_PASSWORD = 1032;
inline constexpr int IDC_SERVER_CALENDAR = 1033;
inline constexpr int IDC_SERVER_CONTACTS = 1036;
inline constexpr int IDC_PASSWORD_PROMPT = 1034;
inline constexpr int IDC_PASSWORD = 1035;
inline constexpr int IDC_STATIC = -1;  // a static never addressed

// The program's commands.
inline constexpr unsigned ID_OPTIONS_SHOWALL = 32771;
inline constexpr unsigned ID_OPTIONS_DELETE = 32772;
inline constexpr unsigned ID_OPTIONS_ADD = 32773;
inline constexpr unsigned ID_OPTIONS_EDIT = 32774;
inline constexpr unsigned ID_OPTIONS_WARNINGDAYS = 32775;
// Options > At Login, one item per choice, in the order of AtLoginChoice.
inline constexpr unsigned ID_OPTIONS_ATLOGIN_OFF = 32776;
inline constexpr unsigned ID_OPTIONS_ATLOGIN_NOTIFY = 32777;
inline constexpr unsigned ID_OPTIONS_ATLOGIN_WINDOW = 32778;
// File > Import... and File > Export to iCalendar...
inline constexpr unsigned ID_FILE_IMPORT = 32779;
inline constexpr unsigned ID_FILE_EXPORT_ICALENDAR = 32780;
// File > Calendar Server... and File > Synchronize
inline constexpr unsigned ID_FILE_CALENDAR_SERVER = 32781;
inline constexpr unsigned ID_FILE_SYNCHRONIZE = 32782;
