// The pictures: each loads through Qt from the resource system with its size, uses only the
// classic 16 colours, and stands on its ground (light grey, white, or transparent for the icon);
// the same at twice the size, and the icon at the icon theme's sizes.
#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include "resources/resource.h"
#include "resources/resources.h"

namespace {
constexpr QRgb kPalette[] = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};
constexpr QRgb kTransparent = 0x00000000;
constexpr QRgb kLightGrey = 0xFFC0C0C0;
constexpr QRgb kWhite = 0xFFFFFFFF;

// A picture, or a strip of equal pictures side by side, each cell on the ground colour.
struct Expected {
    int width, height;
    int cellWidth;
    QRgb ground;
};

QRgb Normalised(QRgb pixel) { return qAlpha(pixel) == 0 ? kTransparent : pixel; }

std::string Hex(QRgb pixel) { return QColor::fromRgba(pixel).name(QColor::HexArgb).toStdString(); }

void CheckPicture(const char* path, const Expected& expected) {
    const QImage loaded(QString::fromLatin1(path));
    ASSERT_FALSE(loaded.isNull()) << path << " does not load";
    ASSERT_EQ(loaded.width(), expected.width);
    ASSERT_EQ(loaded.height(), expected.height);
    const QImage image = loaded.convertToFormat(QImage::Format_ARGB32);

    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(Normalised(image.pixel(x, y)));
    EXPECT_LE(colours.size(), 16u);
    for (QRgb colour : colours) {
        const bool inPalette = std::find(std::begin(kPalette), std::end(kPalette), colour) != std::end(kPalette);
        const bool allowed = inPalette || (colour == kTransparent && expected.ground == kTransparent);
        EXPECT_TRUE(allowed) << Hex(colour) << " is not one of the 16 colours";
    }

    // Each picture of a strip shows its ground in its corners and draws something on it.
    for (int left = 0; left < image.width(); left += expected.cellWidth) {
        SCOPED_TRACE("picture at x = " + std::to_string(left));
        const int right = left + expected.cellWidth - 1, bottom = image.height() - 1;
        for (auto [x, y] : {std::pair{left, 0}, {right, 0}, {left, bottom}, {right, bottom}})
            EXPECT_EQ(Hex(Normalised(image.pixel(x, y))), Hex(expected.ground)) << "corner " << x << ", " << y;
        int drawn = 0;
        for (int y = 0; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) drawn += Normalised(image.pixel(x, y)) != expected.ground;
        EXPECT_GT(drawn, expected.cellWidth * image.height() / 8) << "the picture is (nearly) empty";
    }
}

class Images : public testing::Test {
protected:
    // The registration of the compiled-in resources runs here, as it does for the program.
    void SetUp() override { ProgramResources(); }
};

TEST_F(Images, EveryEntryOfTheImageTableLoadsWithItsSizeColoursAndGround) {
    struct Case {
        const char* name;
        unsigned id;
        ImageResource::Kind kind;
        Expected expected;
    };
    constexpr Case kCases[] = {
        {"icon", IDR_MAINFRAME, ImageResource::icon, {32, 32, 32, kTransparent}},
        {"toolbar bitmap", IDR_MAINFRAME, ImageResource::bitmap, {144, 15, 16, kLightGrey}},
        {"event-type images", IDB_EVENT_TYPES, ImageResource::bitmap, {80, 16, 16, kWhite}},
    };
    const auto images = ImageResources();
    ASSERT_EQ(images.size(), std::size(kCases)) << "a picture of the table has no case here";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto found = std::find_if(images.begin(), images.end(), [&](const ImageResource& image) {
            return image.id == c.id && image.kind == c.kind;
        });
        ASSERT_NE(found, images.end());
        CheckPicture(found->path, c.expected);
    }
}

// The icon theme's files: each PNG of its folder's size on a transparent ground; at the sizes
// of the 16-colour files, those pictures pixel for pixel.
TEST_F(Images, TheIconThemeSizesShowTheIconOnATransparentGround) {
    const std::map<std::string, std::string> kDrawnAs = {
        {"16x16", "icon16.xpm"}, {"32x32", "icon.xpm"}, {"48x48", "icon48.xpm"}};
    int pngs = 0;
    for (const ThemeIcon& icon : ThemeIcons()) {
        SCOPED_TRACE(icon.folder);
        if (std::string(icon.folder) == "scalable") {
            QFile file(QString::fromLatin1(icon.path));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll().contains("<svg xmlns=\"http://www.w3.org/2000/svg\""));
            continue;
        }
        const int size = std::stoi(icon.folder);
        EXPECT_EQ(std::string(icon.folder), std::to_string(size) + "x" + std::to_string(size));
        const QImage image = QImage(QString::fromLatin1(icon.path), "PNG").convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(size, size));
        int drawn = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) drawn += qAlpha(image.pixel(x, y)) != 0;
        EXPECT_GT(drawn, size * size / 3);
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(qAlpha(image.pixel(x, y)), 0);
        if (const auto xpm = kDrawnAs.find(icon.folder); xpm != kDrawnAs.end()) {
            const QImage drawnAs =
                QImage(QString::fromLatin1(YORVEL_RESOURCES_DIR "/") + QString::fromStdString(xpm->second), "XPM");
            EXPECT_EQ(image, drawnAs.convertToFormat(QImage::Format_ARGB32));
        }
        ++pngs;
    }
    EXPECT_EQ(pngs, 8);
}

// The pictures drawn again at twice the size: twice as wide and high, on a transparent ground,
// and covering what the 1x picture covers (drawn from one description, they differ only in
// their edges).
TEST_F(Images, TheLargePicturesAreTheSamePicturesAtTwiceTheSize) {
    int large = 0;
    for (const ImageResource& resource : ImageResources()) {
        if (!resource.path2x)
            continue;
        SCOPED_TRACE(resource.path2x);
        ++large;
        const QImage normal = QImage(QString::fromLatin1(resource.path)).convertToFormat(QImage::Format_ARGB32);
        const QImage twice = QImage(QString::fromLatin1(resource.path2x), "PNG").convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(twice.size(), normal.size() * 2);
        const QRgb ground = resource.kind == ImageResource::icon ? kTransparent : normal.pixel(0, 0);
        int agree = 0, differ = 0;
        for (int y = 0; y < twice.height(); ++y) {
            for (int x = 0; x < twice.width(); ++x) {
                const bool drawn1x = Normalised(normal.pixel(x / 2, y / 2)) != ground;
                const int alpha = qAlpha(twice.pixel(x, y));
                if (alpha == 0 || alpha == 255)
                    ++((alpha == 255) == drawn1x ? agree : differ);
            }
        }
        // The white parts of a picture on white, and the light grey ones on light grey, are
        // the ground in the 1x file but drawn in the 2x one: allow for them.
        EXPECT_GT(agree, 6 * differ) << agree << " pixels agree, " << differ << " differ";
    }
    EXPECT_EQ(large, 3);
}

// The toolbar shows picture n of its bitmap on its n-th button, so the strip holds exactly one
// picture per button of the toolbar table, at the buttons' size.
TEST_F(Images, TheToolbarBitmapHoldsOnePicturePerButton) {
    const auto toolbars = ToolbarResources();
    const auto toolbar = std::find_if(toolbars.begin(), toolbars.end(),
                                      [](const ToolbarResource& t) { return t.id == IDR_MAINFRAME; });
    ASSERT_NE(toolbar, toolbars.end());
    const auto buttons = std::count_if(toolbar->items.begin(), toolbar->items.end(),
                                       [](unsigned id) { return id != ID_SEPARATOR; });
    const auto images = ImageResources();
    const auto bitmap = std::find_if(images.begin(), images.end(), [](const ImageResource& image) {
        return image.id == IDR_MAINFRAME && image.kind == ImageResource::bitmap;
    });
    ASSERT_NE(bitmap, images.end());
    const QImage image(QString::fromLatin1(bitmap->path));
    EXPECT_EQ(image.width(), buttons * toolbar->buttonWidth);
    EXPECT_EQ(image.height(), toolbar->buttonHeight);
}
}  // namespace
