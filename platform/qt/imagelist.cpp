#include "platform/qt/imagelist.h"

#include <QImage>

#include "platform/core/resdata.h"
#include "platform/qt/imageload.h"

bool CImageList::Create(unsigned nBitmapID, int cx, int /*nGrow*/, COLORREF crMask) {
    m_images.clear();
    m_size = {};
    const ImageResource* resource = AfxFindImage(nBitmapID, ImageResource::bitmap);
    if (!resource || cx <= 0)
        return false;
    QImage strip = AfxLoadImage(resource->path);
    if (strip.isNull() || strip.width() < cx)
        return false;

    strip = AfxMaskedImage(strip, qRgb(crMask & 0xFF, (crMask >> 8) & 0xFF, (crMask >> 16) & 0xFF));
    const int count = strip.width() / cx;
    m_images.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        m_images.push_back(QPixmap::fromImage(strip.copy(i * cx, 0, cx, strip.height())));
    m_size = QSize(cx, strip.height());
    return true;
}

QPixmap CImageList::GetImage(int nImage) const {
    if (nImage < 0 || nImage >= GetImageCount())
        return {};
    return m_images[static_cast<std::size_t>(nImage)];
}
