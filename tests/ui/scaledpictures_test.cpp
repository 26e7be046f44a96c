// The toolbar and the rows as drawn on the screen, grabbed at the scale the test runs at
// (QT_SCALE_FACTOR): at 1 they show the 16-colour pictures pixel for pixel; at 2 the pictures
// drawn at twice the size, not the small ones doubled.
#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include "platform/qt/listctrlmodel.h"
#include "platform/qt/toolbar.h"
#include "resources/resource.h"
#include "tests/ui/windowfixture.h"

namespace {

QImage Argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }

// Cell n of a strip of pictures w x h; the key colour made transparent.
QImage Cell(const char* path, int n, int w, int h, std::optional<QRgb> key = std::nullopt) {
    QImage cell = Argb(QImage(QString::fromLatin1(path))).copy(n * w, 0, w, h);
    cell.setDevicePixelRatio(1);  // a name ending in @2x gives 2; here pixels are pixels
    for (int y = 0; key && y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            if (cell.pixel(x, y) == *key)
                cell.setPixel(x, y, qRgba(0, 0, 0, 0));
    return cell;
}

QImage Doubled(const QImage& picture) { return picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation); }

// Where in the grab the picture stands: the place where every opaque pixel of the picture is
// on the screen as it is, and its transparent ones show one ground colour. None when no place
// fits.
std::optional<QPoint> FindPicture(const QImage& grab, const QImage& picture) {
    for (int top = 0; top + picture.height() <= grab.height(); ++top) {
        for (int left = 0; left + picture.width() <= grab.width(); ++left) {
            bool fits = true;
            std::optional<QRgb> ground;
            for (int y = 0; fits && y < picture.height(); ++y) {
                for (int x = 0; fits && x < picture.width(); ++x) {
                    const QRgb want = picture.pixel(x, y), shown = grab.pixel(left + x, top + y);
                    if (qAlpha(want) == 255)
                        fits = shown == want;
                    else if (qAlpha(want) == 0)
                        fits = shown == ground.value_or(shown), ground = shown;
                }
            }
            if (fits)
                return QPoint(left, top);
        }
    }
    return std::nullopt;
}

// The picture drawn over that ground, as the screen shows it.
QImage OnGround(const QImage& picture, QRgb ground) {
    QImage shown(picture.size(), QImage::Format_ARGB32);
    shown.fill(ground);
    QPainter painter(&shown);
    painter.drawImage(0, 0, picture);
    painter.end();
    return shown;
}

class ScaledPictures : public WindowTest {
protected:
    // The screen's scale, as the test runs; the tests know 1 and 2.
    static int Scale() { return qRound(qApp->devicePixelRatio()); }

    // What a part of the window shows, in the screen's pixels.
    static QImage Grab(QWidget* widget, const QRect& rect = QRect(QPoint(0, 0), QSize(-1, -1))) {
        return Argb(widget->grab(rect).toImage());
    }

    // The picture the screen must show: at 1 the 1x picture as it is; at 2 the 2x one. True
    // when the screen would look otherwise with the 1x picture only enlarged.
    static bool CheckShows(const QImage& grab, const QImage& normal, const QImage& large) {
        if (Scale() == 1) {
            EXPECT_TRUE(FindPicture(grab, normal)) << "the 1x picture is not on the screen as it is";
            return false;
        }
        EXPECT_EQ(Scale(), 2) << "this test knows the scales 1 and 2";
        const std::optional<QPoint> at = FindPicture(grab, large);
        EXPECT_TRUE(at) << "the 2x picture is not on the screen";
        if (!at)
            return false;
        // Over the ground it stands on, all of it, its soft edges too (blended within a step
        // of rounding).
        const QRgb ground = grab.pixel(*at);
        const QImage shown = grab.copy(QRect(*at, large.size()));
        EXPECT_TRUE(Near(shown, OnGround(large, ground)));
        return shown != OnGround(Doubled(normal), ground);
    }

    static bool Near(const QImage& a, const QImage& b) {
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
                    std::abs(qBlue(p) - qBlue(q)) > 2)
                    return false;
            }
        }
        return true;
    }
};

TEST_F(ScaledPictures, ToolbarButtonsShowThePictureForTheScale) {
    CToolBar& bar = frame->m_wndToolBar;
    int nImage = 0, finer = 0;
    for (int i = 0; i < bar.GetCount(); ++i) {
        QToolButton* button = bar.GetButton(i);
        if (!button)
            continue;
        SCOPED_TRACE(nImage);
        // Disabled buttons show their pictures greyed; every button is asked enabled.
        button->setEnabled(true);
        finer += CheckShows(Grab(button), Cell(":/yorvel/toolbar.xpm", nImage, 16, 15, qRgb(192, 192, 192)),
                            Cell(":/yorvel/toolbar@2x.png", nImage, 32, 30));
        ++nImage;
    }
    EXPECT_EQ(nImage, 9);
    // Those with curves and slants differ from the 1x ones doubled (the pictures of straight
    // lines only, the form cards, the calendar page and the list, come out alike).
    EXPECT_GE(finer, Scale() == 2 ? 4 : 0);
}

TEST_F(ScaledPictures, RowsShowThePictureOfTheirTypeForTheScale) {
    CEventList list;
    const EventType types[] = {Birthday, Anniversary, Alarm, AnnualHideYears, AnnualShowYears};
    for (int i = 0; i < 5; ++i)
        list.AddEvent(types[i], 20260107 + i, "Event " + std::to_string(i));
    ASSERT_NE(app.OpenDocumentFile(WriteEvents("types.evt", list)), nullptr);
    View()->m_listEvents.FlushChanges();
    ASSERT_EQ(Model()->rowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        const QRect rect = List()->visualRect(Model()->index(row, 0));
        const QImage grab = Grab(List()->viewport(), rect);
        SCOPED_TRACE(row);  // in date order, so in type order
        const bool finer = CheckShows(grab, Cell(":/yorvel/eventtypes.xpm", row, 16, 16, qRgb(255, 255, 255)),
                                      Cell(":/yorvel/eventtypes@2x.png", row, 32, 32));
        EXPECT_EQ(finer, Scale() == 2);
    }
}

// The window's icon, as the window manager and the taskbar ask for it: 32 pixels drawn as the
// 16-colour file, 64 drawn for that size.
TEST_F(ScaledPictures, TheWindowIconComesAtBothSizes) {
    const QIcon icon = frame->windowIcon();
    const QImage normal = Argb(QImage(QStringLiteral(":/yorvel/icon.xpm")));
    const QImage large = Argb(QImage(QStringLiteral(":/yorvel/icon64.png")));
    EXPECT_EQ(Argb(icon.pixmap(QSize(32, 32), 1.0).toImage()), normal);
    const QImage twice = Argb(icon.pixmap(QSize(32, 32), 2.0).toImage());
    ASSERT_EQ(twice.size(), QSize(64, 64));
    // Compared as a pixmap keeps them, premultiplied: the soft edges lose a little otherwise.
    EXPECT_EQ(twice.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              large.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_NE(twice, Doubled(normal));
}

}  // namespace
