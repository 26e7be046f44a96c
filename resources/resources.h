#pragma once

#include "platform/core/resdata.h"

// The program's resource tables (dialogs.cpp, menus.cpp, images.cpp).
std::span<const DialogTemplate> DialogTemplates();
std::span<const MenuResource> MenuResources();
std::span<const AccelTable> AccelTables();
std::span<const ToolbarResource> ToolbarResources();
std::span<const ImageResource> ImageResources();

// All of them, for AfxSetResources.
const ResourceSet& ProgramResources();
