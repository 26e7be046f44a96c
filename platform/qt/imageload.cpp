#include "platform/qt/imageload.h"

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
