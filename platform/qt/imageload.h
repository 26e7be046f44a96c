#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

struct ImageResource;

// A picture read by the decoder its name's suffix names ("xpm", "png"). Left to guess, Qt's
// reader loads every image-format plugin installed to ask each one, which costs a start more
// than the decoding itself. A file whose content is not of its suffix's format is not read.
QImage AfxLoadImage(const QString& path);
inline QImage AfxLoadImage(const char* path) { return AfxLoadImage(QString::fromUtf8(path)); }
// The same for a picture in memory, by the decoder format names ("png").
QImage AfxLoadImage(const QByteArray& bytes, const char* format);

// The picture in 32-bit ARGB with every pixel of the mask colour (alpha ignored) transparent.
QImage AfxMaskedImage(const QImage& image, QRgb mask);

// The pictures of an image resource, cut from left to right into pictures cx pixels wide (a
// part narrower than cx at the right edge is dropped; cx 0 takes the whole width). Each icon holds the 1x picture, with
// the mask colour transparent when one is given, and the resource's 2x picture (already on a
// transparent ground): it draws from the 1x one at a scale of 1 and from the 2x one, scaled
// down for any scale between, above. A 2x picture not of twice the size is left out. No icons when the 1x picture cannot be read or is narrower than cx.
struct AfxIconStrip {
    std::vector<QIcon> icons;
    QSize size;  // of one picture at 1x
};
AfxIconStrip AfxLoadIconStrip(const ImageResource& image, int cx, std::optional<QRgb> mask = std::nullopt);
// The whole picture as one icon; null when it cannot be read.
QIcon AfxLoadIcon(const ImageResource& image);
