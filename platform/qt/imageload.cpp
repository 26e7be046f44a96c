#include "platform/qt/imageload.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

QImage AfxLoadImage(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    QImageReader reader(path, info.suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QImage AfxLoadImage(const QByteArray& bytes, const char* format) {
    QByteArray data = bytes;  // shared, not copied; the buffer wants a non-const array
    QBuffer buffer(&data);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QImage AfxMaskedImage(const QImage& image, QRgb mask) {
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb opaque = mask | 0xFF000000u;
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x) {
            if ((line[x] | 0xFF000000u) == opaque)
                line[x] = 0;
        }
    }
    return masked;
}
