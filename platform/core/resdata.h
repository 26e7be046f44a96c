#pragma once

#include <cstdint>
#include <span>

// The program's resources as plain data: dialog templates, menus, accelerator tables,
// toolbars and images. resources/ fills the tables, the framework builds widgets from them,
// so texts, order, ids and sizes can be read (and tested) in one place.

// Window and control styles, as the templates state them.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;  // top-level windows only
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;  // top-level windows only

inline constexpr std::uint32_t DS_SETFONT = 0x0040;
inline constexpr std::uint32_t DS_MODALFRAME = 0x0080;

inline constexpr std::uint32_t ES_PASSWORD = 0x0020;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr std::uint32_t ES_READONLY = 0x0800;
inline constexpr std::uint32_t ES_NUMBER = 0x2000;

inline constexpr std::uint32_t CBS_DROPDOWNLIST = 0x0003;
inline constexpr std::uint32_t CBS_SORT = 0x0100;

inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr std::uint32_t BS_AUTOCHECKBOX = 0x0003;

inline constexpr std::uint32_t SS_LEFT = 0x0000;
inline constexpr std::uint32_t SS_CENTER = 0x0001;
inline constexpr std::uint32_t SS_ICON = 0x0003;
inline constexpr std::uint32_t SS_BLACKFRAME = 0x0007;
inline constexpr std::uint32_t SS_TYPEMASK = 0x001F;
inline constexpr std::uint32_t SS_SUNKEN = 0x1000;

inline constexpr std::uint32_t LVS_REPORT = 0x0001;
inline constexpr std::uint32_t LVS_SINGLESEL = 0x0004;
inline constexpr std::uint32_t LVS_SHOWSELALWAYS = 0x0008;
inline constexpr std::uint32_t LVS_SHAREIMAGELISTS = 0x0040;
inline constexpr std::uint32_t LVS_ALIGNLEFT = 0x0800;

// Control-bar styles.
inline constexpr std::uint32_t CBRS_SIZE_DYNAMIC = 0x0004;
inline constexpr std::uint32_t CBRS_TOOLTIPS = 0x0010;
inline constexpr std::uint32_t CBRS_FLYBY = 0x0020;
inline constexpr std::uint32_t CBRS_BORDER_TOP = 0x0200;
inline constexpr std::uint32_t CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr std::uint32_t CBRS_ALIGN_LEFT = 0x1000;
inline constexpr std::uint32_t CBRS_ALIGN_TOP = 0x2000;
inline constexpr std::uint32_t CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr std::uint32_t CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr std::uint32_t CBRS_ALIGN_ANY = 0xF000;
inline constexpr std::uint32_t CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
inline constexpr std::uint32_t CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;

// Control classes of the templates.
inline constexpr const char* kClassEdit = "EDIT";
inline constexpr const char* kClassButton = "BUTTON";
inline constexpr const char* kClassStatic = "STATIC";
inline constexpr const char* kClassComboBox = "COMBOBOX";
inline constexpr const char* kClassListView = "SysListView32";

// One control of a dialog template; position and size in dialog units. An SS_ICON static
// shows the icon imageId instead of a text.
struct DialogItem {
    int id;
    const char* className;
    const char* text;
    std::uint32_t style;
    short x, y, cx, cy;
    unsigned imageId = 0;
};

// Initialisation data: strings added to a control, in order, when the dialog initialises.
struct DialogInitString {
    int id;
    const char* text;
};

// A dialog template. Controls are in template order, which is also tab order and z-order.
struct DialogTemplate {
    unsigned id;
    const char* caption;  // null for a child form
    std::uint32_t style;
    short x, y, cx, cy;
    const char* fontName;
    int pointSize;
    std::span<const DialogItem> items;
    std::span<const DialogInitString> init = {};
};

// Menu items: a pop-up holds its own items; a separator has no text.
inline constexpr std::uint32_t MF_GRAYED = 0x0001;
inline constexpr std::uint32_t MF_POPUP = 0x0010;
inline constexpr std::uint32_t MF_RADIOCHECK = 0x0200;  // neighbouring radio items are one group
inline constexpr std::uint32_t MF_SEPARATOR = 0x0800;

struct MenuItem {
    const char* text;  // "&" marks the mnemonic, "\t" sets the accelerator's name apart
    unsigned id;
    std::uint32_t flags;
    std::span<const MenuItem> popup = {};
};

struct MenuResource {
    unsigned id;
    std::span<const MenuItem> items;
};

// Accelerators: every entry of this program is a virtual-key accelerator.
inline constexpr std::uint8_t FVIRTKEY = 0x01;
inline constexpr std::uint8_t FNOINVERT = 0x02;
inline constexpr std::uint8_t FSHIFT = 0x04;
inline constexpr std::uint8_t FCONTROL = 0x08;
inline constexpr std::uint8_t FALT = 0x10;

inline constexpr std::uint16_t VK_INSERT = 0x2D;
inline constexpr std::uint16_t VK_DELETE = 0x2E;

struct AccelEntry {
    std::uint8_t fVirt;
    std::uint16_t key;  // a virtual key: 'A' to 'Z' are the letters
    unsigned cmd;
};

struct AccelTable {
    unsigned id;
    std::span<const AccelEntry> entries;
};

// A toolbar: its buttons in order (ID_SEPARATOR for a gap); button n without a separator
// shows image n of the bitmap with the toolbar's id.
struct ToolbarResource {
    unsigned id;
    int buttonWidth, buttonHeight;
    std::span<const unsigned> items;
};

// Bitmaps and icons compiled in through Qt's resource system.
struct ImageResource {
    enum Kind { bitmap, icon };
    unsigned id;
    Kind kind;
    const char* path;  // ":/..." in the resource system
    // The same picture drawn at twice the size with an alpha channel for the ground, for
    // screens at a scale above 1; null when there is none.
    const char* path2x = nullptr;
};

// Everything resources/ provides; the application registers it before the framework runs.
struct ResourceSet {
    std::span<const DialogTemplate> dialogs;
    std::span<const MenuResource> menus;
    std::span<const AccelTable> accelerators;
    std::span<const ToolbarResource> toolbars;
    std::span<const ImageResource> images;
};

void AfxSetResources(const ResourceSet* resources);

// Null when the registered set has no such resource (or none is registered).
const DialogTemplate* AfxFindDialogTemplate(unsigned id);
const MenuResource* AfxFindMenu(unsigned id);
const AccelTable* AfxFindAccelTable(unsigned id);
const ToolbarResource* AfxFindToolbar(unsigned id);
const ImageResource* AfxFindImage(unsigned id, ImageResource::Kind kind);
