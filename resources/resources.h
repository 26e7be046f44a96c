#pragma once

#include "platform/core/resdata.h"

// The program's resource tables (dialogs.cpp, menus.cpp, images.cpp).
std::span<const DialogTemplate> DialogTemplates();
std::span<const MenuResource> MenuResources();
std::span<const AccelTable> AccelTables();
std::span<const ToolbarResource> ToolbarResources();
std::span<const ImageResource> ImageResources();

// The program's icon in the desktop's icon theme: the size folder below icons/hicolor (the
// file goes into its apps folder) and the compiled-in file, PNG, or SVG for "scalable".
struct ThemeIcon {
    const char* folder;
    const char* path;
};
std::span<const ThemeIcon> ThemeIcons();

// All of them, for AfxSetResources.
const ResourceSet& ProgramResources();
