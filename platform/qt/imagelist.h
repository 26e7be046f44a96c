#pragma once

#include <cstdint>
#include <vector>

#include <QIcon>
#include <QSize>

// A colour as red, green and blue bytes, red lowest.
using COLORREF = std::uint32_t;
constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<COLORREF>(r) | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16;
}

// Images of one size cut from a bitmap strip, for the rows of a list.
class CImageList {
public:
    // The bitmap nBitmapID cut into images cx pixels wide (a part narrower than cx at the
    // right edge is dropped); pixels of crMask become transparent. nGrow is kept for the
    // call's shape: images are never added later. False, and no images, when the bitmap
    // cannot be loaded or is narrower than one image.
    bool Create(unsigned nBitmapID, int cx, int nGrow, COLORREF crMask);

    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    QSize GetImageSize() const { return m_size; }
    // The picture at 1x and, where the bitmap has one, at 2x; a null icon for an index
    // outside the list.
    QIcon GetImage(int nImage) const;

private:
    std::vector<QIcon> m_images;
    QSize m_size;
};
