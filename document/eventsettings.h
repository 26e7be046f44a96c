#pragma once

#include <cstdint>

// The two settings of the run. The application object holds them (it derives from this
// record) and its constructor stores itself in g_pEventSettings, through which the document,
// its commands and the view read and change them without reaching up into the application.
// Both read 0 until the start-up has read the settings file.
struct CEventSettings {
    std::int32_t m_nWarningDays = 0;  // how many days past today the listing reaches
    std::int32_t m_bShowAll = 0;      // 0 off, any other value on
};

extern CEventSettings* g_pEventSettings;
