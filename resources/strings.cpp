/*
 * Keeps the program's prompts, tooltips, titles and status-bar texts in one constant table and
 * finds a text by its id. A lookup is a binary search, which works only while the ids ascend
 * without repeats; the order is checked during compilation, so a misplaced entry stops the build
 * instead of making lookups miss. The span and the pointers handed out refer to static data, so
 * callers neither free them nor need to copy them.
 */
#include "resources/strings.h"

#include <algorithm>

#include "resources/resource.h"

namespace {
constexpr const char* kOpenRecent = "Open this document";

// Rows stand by the numeric value of their ids, not by name or menu, so a new row goes where its
// number falls.
constexpr StringResource kStrings[] = {
    {IDR_MAINFRAME, "Yorvel32\n\nEvents\nEvents Files (*.evt)\n.EVT\nYorvel32.Document\nEvents Document"},
    {ID_OPTIONS_SHOWALL, "Show All Events\nShow All"},
    {ID_OPTIONS_DELETE, "Delete Selected Event\nDelete Event"},
    {ID_OPTIONS_ADD, "Add New Event\nAdd Event"},
    {ID_OPTIONS_EDIT, "Edit Selected Event\nEdit Event"},
    {ID_OPTIONS_WARNINGDAYS, "Set Warning Days\nSet Days"},
    {ID_OPTIONS_ATLOGIN_OFF, "Start nothing of Yorvel when you log in\nDo Nothing"},
    {ID_OPTIONS_ATLOGIN_NOTIFY, "Show a notification of the events due when you log in\nShow a Notification"},
    {ID_OPTIONS_ATLOGIN_WINDOW, "Open this window when you log in\nOpen the Window"},
    {ID_FILE_IMPORT, "Add the birthdays of an address book or the events of a calendar\nImport"},
    {ID_FILE_EXPORT_ICALENDAR, "Save the events as a calendar for other calendar programs\nExport to iCalendar"},
    {ID_FILE_CALENDAR_SERVER, "Keep the events in step with a calendar on a server\nCalendar Server"},
    {ID_FILE_SYNCHRONIZE, "Bring the events and the server's calendar in step now\nSynchronize"},
    {AFX_IDS_APP_TITLE, "Yorvel"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Create a new Yorvel32 File\nNew"},
    {ID_FILE_OPEN, "Open an existing Yorvel32 File\nOpen"},
    {ID_FILE_SAVE, "Save the active Yorvel32 File\nSave"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    {ID_FILE_MRU_FILE1 + 0, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 1, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 2, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 3, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 4, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 5, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 6, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 7, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 8, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 9, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 10, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 11, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 12, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 13, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 14, kOpenRecent},
    {ID_FILE_MRU_FILE1 + 15, kOpenRecent},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    {AFX_IDS_SCSIZE, "Change the window size"},
    {AFX_IDS_SCMOVE, "Change the window position"},
    {AFX_IDS_SCMINIMIZE, "Reduce the window to an icon"},
    {AFX_IDS_SCMAXIMIZE, "Enlarge the window to full size"},
    {AFX_IDS_SCCLOSE, "Close the active window and prompts to save the documents"},
    {AFX_IDS_SCRESTORE, "Restore the window to normal size"},
};

// Compares neighbours, starting at 1 so that i - 1 is valid. The test is >= and so rejects repeats
// too: ids 5, 7, 7 fail at i = 2.
constexpr bool IsSorted() {
    for (std::size_t i = 1; i < std::size(kStrings); ++i) {
        if (kStrings[i - 1].id >= kStrings[i].id)
            return false;
    }
    return true;
}
static_assert(IsSorted(), "the string table is looked up by binary search");
}  // namespace

std::span<const StringResource> StringTable() { return kStrings; }

// The search gives the first row whose id is not below the one asked for, which need not be a
// match: with ids 10 and 20, asking for 15 lands on 20 and gives null. Asking for 25 lands on the
// end, which must not be read, so that test comes first.
const char* LoadResourceString(unsigned id) {
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const StringResource& s, unsigned key) { return s.id < key; });
    return it != std::end(kStrings) && it->id == id ? it->text : nullptr;
}
