// The event-type images cut from their bitmap, white made transparent.
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include "platform/qt/imagelist.h"
#include "resources/resource.h"
#include "resources/resources.h"

namespace {

TEST(ImageList, CutsTheBitmapAndMakesTheMaskColourTransparent) {
    // There is no fixture here, so each test sets the resources itself before it looks up a
    // bitmap.
    AfxSetResources(&ProgramResources());
    const ImageResource* resource = AfxFindImage(IDB_EVENT_TYPES, ImageResource::bitmap);
    ASSERT_NE(resource, nullptr);
    // Read straight from the resource's file, this is the reference the cut images are compared
    // with.
    const QImage strip = QImage(QString::fromUtf8(resource->path)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(strip.size(), QSize(80, 16));

    CImageList images;
    // Images 16 wide cut from a strip of 80 give 80 / 16 = 5; white is the mask colour.
    ASSERT_TRUE(images.Create(IDB_EVENT_TYPES, 16, 0, RGB(255, 255, 255)));
    ASSERT_EQ(images.GetImageCount(), 5);
    EXPECT_EQ(images.GetImageSize(), QSize(16, 16));
    int transparent = 0, opaque = 0;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QImage image =
            images.GetImage(i).pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(16, 16));
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Image i starts at column 16 * i of the strip: pixel x = 5 of image 3 is column
                // 53.
                const QRgb source = strip.pixel(i * 16 + x, y);
                const QRgb shown = image.pixel(x, y);
                if (qRed(source) == 255 && qGreen(source) == 255 && qBlue(source) == 255) {
                    EXPECT_EQ(qAlpha(shown), 0);
                    ++transparent;
                } else {
                    // The whole ARGB value is compared, so a pixel of another colour must keep its
                    // alpha as well.
                    EXPECT_EQ(shown, source);
                    ++opaque;
                }
            }
        }
    }
    // Both kinds occur, so the loop above checked something of each.
    EXPECT_GT(transparent, 0);
    EXPECT_GT(opaque, 0);
    // Valid indexes run from 0 to 4; one past the end and a negative one both give a null icon.
    EXPECT_TRUE(images.GetImage(5).isNull());
    EXPECT_TRUE(images.GetImage(-1).isNull());
}

// On a screen at a scale of 2 each image is its picture of the 2x bitmap, not the 1x one
// enlarged; between 1 and 2 the 2x one is scaled down.
TEST(ImageList, HoldsTheBitmapAtTwiceTheSizeForFinerScreens) {
    AfxSetResources(&ProgramResources());
    const ImageResource* resource = AfxFindImage(IDB_EVENT_TYPES, ImageResource::bitmap);
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(resource->path2x, nullptr);
    const QImage large = QImage(QString::fromUtf8(resource->path2x)).convertToFormat(QImage::Format_ARGB32);
    // The same five pictures at twice the size: 160 / 32 = 5.
    ASSERT_EQ(large.size(), QSize(160, 32));

    CImageList images;
    ASSERT_TRUE(images.Create(IDB_EVENT_TYPES, 16, 0, RGB(255, 255, 255)));
    for (int i = 0; i < images.GetImageCount(); ++i) {
        SCOPED_TRACE(i);
        const QPixmap twice = images.GetImage(i).pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(twice.devicePixelRatio(), 2.0);
        // The size asked for is 16 by 16 in logical pixels, so a ratio of 2 yields 32 by 32 real
        // ones. Image 2, for example, must equal columns 64 to 95 of the large strip, unscaled.
        EXPECT_EQ(twice.toImage().convertToFormat(QImage::Format_ARGB32), large.copy(32 * i, 0, 32, 32));
        const QPixmap between = images.GetImage(i).pixmap(QSize(16, 16), 1.5);
        // 16 * 1.5 = 24 real pixels, a size neither bitmap has, so the picture must be scaled; the
        // check below expects it to come from the 32-pixel one.
        EXPECT_EQ(between.size(), QSize(24, 24));
        EXPECT_EQ(between.toImage().convertToFormat(QImage::Format_ARGB32),
                  QPixmap::fromImage(large.copy(32 * i, 0, 32, 32))
                      .scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(ImageList, FailsWithoutABitmapOrAWidth) {
    AfxSetResources(&ProgramResources());
    struct Case {
        const char* name;
        unsigned id;
        int cx;
    };
    // The last case is one pixel wider than the strip of 80, so not even one whole image fits.
    constexpr Case kCases[] = {
        {"no such bitmap", 999, 16},
        {"zero width", IDB_EVENT_TYPES, 0},
        {"wider than the bitmap", IDB_EVENT_TYPES, 81},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CImageList images;
        EXPECT_FALSE(images.Create(c.id, c.cx, 0, RGB(255, 255, 255)));
        // A failed Create must leave the list empty, not partly filled.
        EXPECT_EQ(images.GetImageCount(), 0);
    }
}

}  // namespace
