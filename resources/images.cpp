#include "resources/resources.h"

#include "resources/resource.h"

// Made by rcc from yorvel.qrc; a static library needs the registration called by name.
int qInitResources_yorvel();

// The pictures, drawn for this program as 16-colour XPM and compiled in through yorvel.qrc.
namespace {
constexpr ImageResource kImages[] = {
    {IDR_MAINFRAME, ImageResource::icon, ":/yorvel/icon.xpm"},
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
