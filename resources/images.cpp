#include "resources/resources.h"

#include "resources/resource.h"

// Made by rcc from yorvel.qrc; a static library needs the registration called by name.
int qInitResources_yorvel();

// The pictures, drawn for this program as 16-colour XPM by draw_pictures.py and compiled in
// through yorvel.qrc. The qrc also holds the icon at 16 and 48 pixels for the desktop's icon
// theme; the window uses only the 32-pixel one, so only that one has an id.
namespace {
constexpr ImageResource kImages[] = {
    {IDR_MAINFRAME, ImageResource::icon, ":/yorvel/icon.xpm"},  // 32 x 32, transparent ground
    {IDR_MAINFRAME, ImageResource::bitmap, ":/yorvel/toolbar.xpm"},  // 144 x 15, on light grey
    {IDB_EVENT_TYPES, ImageResource::bitmap, ":/yorvel/eventtypes.xpm"},  // 80 x 16, on white
};
}  // namespace

std::span<const ImageResource> ImageResources() { return kImages; }

const ResourceSet& ProgramResources() {
    static const int registered = qInitResources_yorvel();
    (void)registered;
    static const ResourceSet resources{DialogTemplates(), MenuResources(), AccelTables(), ToolbarResources(),
                                       ImageResources()};
    return resources;
}
