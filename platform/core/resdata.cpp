/*
 * Finds dialogs, menus, accelerator tables, toolbars and images by id in the one registered
 * resource set. Until AfxSetResources has been called, the lookups return null.
 */
#include "platform/core/resdata.h"

namespace {
// Not owned: the set must outlive its registration.
const ResourceSet* g_pResources = nullptr;

// Searches in table order, so the first of two equal ids wins; the result points into the table
// itself.
template <class T> const T* FindById(std::span<const T> table, unsigned id) {
    for (const T& entry : table) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}
}  // namespace

void AfxSetResources(const ResourceSet* resources) { g_pResources = resources; }

const DialogTemplate* AfxFindDialogTemplate(unsigned id) {
    return g_pResources ? FindById(g_pResources->dialogs, id) : nullptr;
}

const MenuResource* AfxFindMenu(unsigned id) { return g_pResources ? FindById(g_pResources->menus, id) : nullptr; }

const AccelTable* AfxFindAccelTable(unsigned id) {
    return g_pResources ? FindById(g_pResources->accelerators, id) : nullptr;
}

const ToolbarResource* AfxFindToolbar(unsigned id) {
    return g_pResources ? FindById(g_pResources->toolbars, id) : nullptr;
}

const ImageResource* AfxFindImage(unsigned id, ImageResource::Kind kind) {
    if (!g_pResources)
        return nullptr;
    for (const ImageResource& image : g_pResources->images) {
        // The kind must match too, so a bitmap and an icon can share an id.
        if (image.id == id && image.kind == kind)
            return &image;
    }
    return nullptr;
}
