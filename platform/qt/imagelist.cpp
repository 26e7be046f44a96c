/*
 * Cuts a bitmap resource into icons of equal width and hands them out by index; Create empties the
 * list first, so a failed call keeps nothing of the earlier set.
 */
#include "platform/qt/imagelist.h"

#include "platform/core/resdata.h"
#include "platform/qt/imageload.h"

bool CImageList::Create(unsigned nBitmapID, int cx, int /*nGrow*/, COLORREF crMask) {
    m_images.clear();
    m_size = {};
    const ImageResource* resource = AfxFindImage(nBitmapID, ImageResource::bitmap);
    if (!resource || cx <= 0)
        return false;
    // The mask has red in its lowest byte, QRgb in its third: 0x0000FF becomes qRgb(255, 0, 0).
    AfxIconStrip strip =
        AfxLoadIconStrip(*resource, cx, qRgb(crMask & 0xFF, (crMask >> 8) & 0xFF, (crMask >> 16) & 0xFF));
    if (strip.icons.empty())
        return false;
    m_images = std::move(strip.icons);
    m_size = strip.size;
    return true;
}

QIcon CImageList::GetImage(int nImage) const {
    if (nImage < 0 || nImage >= GetImageCount())
        return {};
    return m_images[static_cast<std::size_t>(nImage)];
}
