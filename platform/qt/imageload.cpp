/*
 * Reads pictures with a named decoder and turns image resources into icons. AfxLoadIconStrip loads
 * the 1x picture, makes the mask colour transparent, pairs it with the 2x picture if that fits,
 * and cuts both at matching places; AfxLoadIcon is the same path with a single cut. Where a 2x
 * picture exists the icon gets its own engine, whose drawing and pixmap requests all end in one
 * function that picks the source by the device pixels asked for. Failures come back as null images
 * or an empty strip.
 */
#include "platform/qt/imageload.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include "platform/core/resdata.h"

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

// An image already in ARGB32 is shared by the conversion, and the non-const scanLine then detaches
// it, so the caller's picture keeps its pixels. A null image has no rows and comes back null.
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

namespace {

// A picture at 1x and 2x that draws from the 1x one only at a scale of 1 (or below) and from
// the 2x one, scaled down where needed, at any scale above: Qt's own pixmap engine takes the
// 1x one and enlarges it at scales up to 1.5.
class CTwoScaleIconEngine : public QIconEngine {
public:
    CTwoScaleIconEngine(QPixmap normal, QPixmap large) : m_normal(std::move(normal)), m_large(std::move(large)) {}

    // QIcon clones the engine when a shared icon has to detach; the copy shares the pixmaps' data.
    QIconEngine* clone() const override { return new CTwoScaleIconEngine(*this); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // Layout goes by the 1x size: a 16x16 picture asked for 32x32 answers 16x16, although a
        // 32x32 one exists.
        return m_normal.size().boundedTo(size);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {m_normal.size(), m_large.size()}; }

    // size is in device pixels here.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override { return Picture(size, mode); }
    // Up to Qt 6.7 QIcon asks with the size in device pixels already; from 6.8 on with the
    // size in logical pixels and the scale beside it.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, [[maybe_unused]] qreal scale) override {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        return Picture((QSizeF(size) * scale).toSize(), mode);
#else
        return Picture(size, mode);
#endif
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The rectangle is in logical pixels: 16x16 at a scale of 1.5 asks for 24x24 device
        // pixels, and the ratio set on the result brings it back to 16x16 when drawn.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap picture = Picture((QSizeF(rect.size()) * scale).toSize(), mode);
        picture.setDevicePixelRatio(scale);
        painter->drawPixmap(rect.topLeft(), picture);
    }

private:
    QPixmap Picture(const QSize& size, QIcon::Mode mode) const {
        // For a 16x16 and 32x32 pair, 16x16 uses the small picture, 24x24 the large one scaled
        // down, and 40x40 the large one at 32x32, since boundedTo forbids enlarging.
        const bool fine = size.width() > m_normal.width() || size.height() > m_normal.height();
        QPixmap picture = fine ? m_large : m_normal;
        picture.setDevicePixelRatio(1.0);
        const QSize fitted = picture.size().scaled(size, Qt::KeepAspectRatio).boundedTo(picture.size());
        if (fitted != picture.size())
            picture = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The disabled and selected looks come from the widget style, which needs a QApplication;
        // under any other application object the normal picture is returned.
        if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        return picture;
    }

    QPixmap m_normal, m_large;
};

}  // namespace

AfxIconStrip AfxLoadIconStrip(const ImageResource& resource, int cx, std::optional<QRgb> mask) {
    AfxIconStrip strip;
    QImage normal = AfxLoadImage(resource.path);
    if (cx == 0)
        cx = normal.width();
    // An unreadable picture asked for with cx 0 also ends here, as its width is 0.
    if (normal.isNull() || cx <= 0 || normal.width() < cx)
        return strip;
    normal = mask ? AfxMaskedImage(normal, *mask) : normal.convertToFormat(QImage::Format_ARGB32);
    QImage large = resource.path2x ? AfxLoadImage(resource.path2x) : QImage();
    // A missing 2x picture has size 0x0 and fails this test too, so below it is enough to ask for
    // null.
    if (large.size() != normal.size() * 2)
        large = QImage();

    // A strip 50 wide with cx 16 gives 3 pictures and drops 2 pixels; picture 1 starts at 16 here
    // and at 32 in the 2x strip.
    const int count = normal.width() / cx, h = normal.height();
    strip.icons.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        QPixmap picture = QPixmap::fromImage(normal.copy(i * cx, 0, cx, h));
        if (large.isNull())
            strip.icons.emplace_back(picture);
        else
            strip.icons.emplace_back(new CTwoScaleIconEngine(
                std::move(picture), QPixmap::fromImage(large.copy(2 * i * cx, 0, 2 * cx, 2 * h))));
    }
    strip.size = QSize(cx, h);
    return strip;
}

QIcon AfxLoadIcon(const ImageResource& resource) {
    const AfxIconStrip strip = AfxLoadIconStrip(resource, 0);
    return strip.icons.empty() ? QIcon() : strip.icons.front();
}
