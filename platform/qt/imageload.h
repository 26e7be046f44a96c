#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A picture read by the decoder its name's suffix names ("xpm", "png"). Left to guess, Qt's
// reader loads every image-format plugin installed to ask each one, which costs a start more
// than the decoding itself. A file whose content is not of its suffix's format is not read.
QImage AfxLoadImage(const QString& path);
inline QImage AfxLoadImage(const char* path) { return AfxLoadImage(QString::fromUtf8(path)); }
// The same for a picture in memory, by the decoder format names ("png").
QImage AfxLoadImage(const QByteArray& bytes, const char* format);

// The picture in 32-bit ARGB with every pixel of the mask colour (alpha ignored) transparent.
QImage AfxMaskedImage(const QImage& image, QRgb mask);
