/*
 * Holds the main window's menus, shortcut keys and toolbar as constant tables that meet only in
 * the command ids: a menu item, a key and a button with the same id stand for the same command.
 * Submenus are defined before the menu that points to them, up to kMainMenu. The functions at the
 * end return the tables as spans for ProgramResources().
 */
#include "resources/resources.h"

#include "platform/core/fwids.h"
#include "resources/resource.h"

// The command surface of the main window: menu, accelerators and toolbar under
// IDR_MAINFRAME. Prompts and tooltips are the strings with the command ids (strings.cpp).
namespace {
constexpr MenuItem kSeparator{nullptr, ID_SEPARATOR, MF_SEPARATOR};

// The text after \t only shows the key; the key itself works through kMainAccelerators, so the two
// must be changed together.
constexpr MenuItem kFileMenu[] = {
    {"&New\tCtrl+N", ID_FILE_NEW, 0},
    {"&Open...\tCtrl+O", ID_FILE_OPEN, 0},
    {"&Save\tCtrl+S", ID_FILE_SAVE, 0},
    {"Save &As...", ID_FILE_SAVE_AS, 0},
    kSeparator,
    {"&Import...", ID_FILE_IMPORT, 0},
    {"&Export to iCalendar...", ID_FILE_EXPORT_ICALENDAR, 0},
    kSeparator,
    {"&Calendar Server...", ID_FILE_CALENDAR_SERVER, 0},
    {"S&ynchronize", ID_FILE_SYNCHRONIZE, 0},
    kSeparator,
    {"Recent File", ID_FILE_MRU_FILE1, MF_GRAYED},
    kSeparator,
    {"E&xit", ID_APP_EXIT, 0},
};

// One of the three is checked: what the autostart entry says.
constexpr MenuItem kAtLoginMenu[] = {
    {"&Do Nothing", ID_OPTIONS_ATLOGIN_OFF, MF_RADIOCHECK},
    {"Show a &Notification", ID_OPTIONS_ATLOGIN_NOTIFY, MF_RADIOCHECK},
    {"Open the &Window", ID_OPTIONS_ATLOGIN_WINDOW, MF_RADIOCHECK},
};

// An MF_POPUP item has id 0, as it opens its submenu and sends no command.
constexpr MenuItem kOptionsMenu[] = {
    {"&Add New Event\tIns", ID_OPTIONS_ADD, 0},
    {"&Delete Event\tDel", ID_OPTIONS_DELETE, 0},
    {"&Edit Event\tCtrl+E", ID_OPTIONS_EDIT, 0},
    kSeparator,
    {"&Set Warning Days\tCtrl+D", ID_OPTIONS_WARNINGDAYS, 0},
    {"&Show All Events\tCtrl+A", ID_OPTIONS_SHOWALL, 0},
    kSeparator,
    {"At &Login", 0, MF_POPUP, kAtLoginMenu},
};

constexpr MenuItem kViewMenu[] = {
    {"&Toolbar", ID_VIEW_TOOLBAR, 0},
    {"&Status Bar", ID_VIEW_STATUS_BAR, 0},
};

constexpr MenuItem kHelpMenu[] = {
    {"&About Yorvel32...", ID_APP_ABOUT, 0},
};

constexpr MenuItem kMainMenu[] = {
    {"&File", 0, MF_POPUP, kFileMenu},
    {"&Options", 0, MF_POPUP, kOptionsMenu},
    {"&View", 0, MF_POPUP, kViewMenu},
    {"&Help", 0, MF_POPUP, kHelpMenu},
};

constexpr MenuResource kMenus[] = {{IDR_MAINFRAME, kMainMenu}};

// In stored order.
constexpr std::uint8_t kCtrlKey = FVIRTKEY | FNOINVERT | FCONTROL;
// FVIRTKEY is needed here: read as a character, VK_DELETE (0x2E) would be a full stop.
constexpr std::uint8_t kPlainKey = FVIRTKEY | FNOINVERT;
// Letters are virtual keys and so must be capitals; 'a' is 0x61, the code of the numeric pad's 1.
constexpr AccelEntry kMainAccelerators[] = {
    {kCtrlKey, 'A', ID_OPTIONS_SHOWALL},
    {kCtrlKey, 'D', ID_OPTIONS_WARNINGDAYS},
    {kCtrlKey, 'E', ID_OPTIONS_EDIT},
    {kCtrlKey, 'N', ID_FILE_NEW},
    {kCtrlKey, 'O', ID_FILE_OPEN},
    {kCtrlKey, 'S', ID_FILE_SAVE},
    {kPlainKey, VK_DELETE, ID_OPTIONS_DELETE},
    {kPlainKey, VK_INSERT, ID_OPTIONS_ADD},
};

constexpr AccelTable kAccelerators[] = {{IDR_MAINFRAME, kMainAccelerators}};

// Twelve entries, nine images in bitmap IDR_MAINFRAME.
constexpr unsigned kMainToolbarItems[] = {
    ID_FILE_NEW,   ID_FILE_OPEN,           ID_FILE_SAVE,       ID_SEPARATOR,
    ID_OPTIONS_ADD, ID_OPTIONS_EDIT,       ID_OPTIONS_DELETE,  ID_SEPARATOR,
    ID_OPTIONS_WARNINGDAYS, ID_OPTIONS_SHOWALL, ID_SEPARATOR,  ID_APP_ABOUT,
};

// Each image is 16 x 15, so nine make the 144 x 15 bitmap. Separators use no image: ID_OPTIONS_ADD
// is the fifth entry but the fourth image, and a new button needs its picture at the matching
// place.
constexpr ToolbarResource kToolbars[] = {{IDR_MAINFRAME, 16, 15, kMainToolbarItems}};
}  // namespace

std::span<const MenuResource> MenuResources() { return kMenus; }
std::span<const AccelTable> AccelTables() { return kAccelerators; }
std::span<const ToolbarResource> ToolbarResources() { return kToolbars; }
