#include "resources/resources.h"

#include "resources/resource.h"

// Made by rcc from yorvel.qrc; a static library needs the registration called by name.
int qInitResources_yorvel();

// The pictures, drawn for this program by draw_pictures.py as 16-colour XPM and again at twice
// the size as PNG with alpha, compiled in through yorvel.qrc.
namespace {
constexpr ImageResource kImages[] = {
    // 32 x 32, transparent ground
    {IDR_MAINFRAME, ImageResource::icon, ":/yorvel/icon.xpm", ":/yorvel/icon64.png"},
    // 144 x 15, on light grey
    {IDR_MAINFRAME, ImageResource::bitmap, ":/yorvel/toolbar.xpm", ":/yorvel/toolbar@2x.png"},
    // 80 x 16, on white
    {IDB_EVENT_TYPES, ImageResource::bitmap, ":/yorvel/eventtypes.xpm", ":/yorvel/eventtypes@2x.png"},
};

// The icon theme's files, as they are installed and registered for the user.
constexpr ThemeIcon kThemeIcons[] = {
    {"16x16", ":/yorvel/icon16.png"},   {"22x22", ":/yorvel/icon22.png"},   {"24x24", ":/yorvel/icon24.png"},
    {"32x32", ":/yorvel/icon32.png"},   {"48x48", ":/yorvel/icon48.png"},   {"64x64", ":/yorvel/icon64.png"},
    {"128x128", ":/yorvel/icon128.png"}, {"256x256", ":/yorvel/icon256.png"}, {"scalable", ":/yorvel/icon.svg"},
};
}  // namespace

std::span<const ImageResource> ImageResources() { return kImages; }
std::span<const ThemeIcon> ThemeIcons() { return kThemeIcons; }

const ResourceSet& ProgramResources() {
    static const int registered = qInitResources_yorvel();
    (void)registered;
    static const ResourceSet resources{DialogTemplates(), MenuResources(), AccelTables(), ToolbarResources(),
                                       ImageResources()};
    return resources;
}
