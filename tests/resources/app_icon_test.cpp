/*
 * Checks the application icon from appIcon() against the PNG pictures in the resources. A table
 * pairs requested sizes with the picture each must come from, and the test compares the icon's
 * answer with that file pixel by pixel, or only for size and content where it had to be reduced.
 * Two more tests fix the list of sizes the icon announces and the palette limit of the 32 pixel
 * picture. The tests share no state, so their order does not matter.
 */
#include "app_icon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <QTest>

#include <algorithm>

using velkor::appIcon;

class AppIconTest : public QObject
{
    Q_OBJECT

private slots:
    void everySizeComesFromAPictureDrawnAtLeastAsLarge_data();
    void everySizeComesFromAPictureDrawnAtLeastAsLarge();
    void windowSystemIsOfferedTheSizesDesktopsShow();
    void windowSizeHasAtMostSixteenColours();
};

namespace {

// Counts fully opaque pixels only; half-transparent edges do not count, so a faint or blank
// picture stays near zero.
int opaquePixels(const QImage &image)
{
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            opaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
        }
    }
    return opaque;
}

} // namespace

// The expected picture is the smallest one not below the requested size, so 20 takes 24 and 72
// skips 64 for 128. Above 128 the largest picture serves.
void AppIconTest::everySizeComesFromAPictureDrawnAtLeastAsLarge_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("drawn"); // the picture it must come from
    QTest::newRow("the 16 pixel picture for menus and title bars") << 16 << 16;
    QTest::newRow("the 24 pixel picture for task bars") << 24 << 24;
    QTest::newRow("the 32 pixel picture is the window icon proper") << 32 << 32;
    QTest::newRow("the 48 pixel picture for task switchers") << 48 << 48;
    QTest::newRow("the 64 pixel picture for high dpi title bars") << 64 << 64;
    QTest::newRow("the 128 pixel picture for large switchers and 2x") << 128 << 128;
    QTest::newRow("20 pixels, reduced from the 24 pixel picture") << 20 << 24;
    QTest::newRow("72 pixels (48 at 1.5x), reduced from the 128 pixel picture") << 72 << 128;
    QTest::newRow("96 pixels (48 at 2x), reduced from the 128 pixel picture") << 96 << 128;
    QTest::newRow("beyond the largest picture it is not enlarged") << 200 << 128;
    // The 256 pixel picture is for software centres, which take it from the
    // icon theme (resources_install checks it is installed), not the window.
}

void AppIconTest::everySizeComesFromAPictureDrawnAtLeastAsLarge()
{
    QFETCH(int, size);
    QFETCH(int, drawn);
    const QIcon icon = appIcon();
    QVERIFY(!icon.isNull());

    const QImage file(QStringLiteral(":/icons/velkor-%1.png").arg(drawn));
    QCOMPARE(file.size(), QSize(drawn, drawn));
    // More than a quarter must be opaque: for 16 pixels, over 64 of 256.
    QVERIFY2(opaquePixels(file) > drawn * drawn / 4, "the picture is mostly empty");

    // A request is reduced but not enlarged: 20 from the 24 picture gives 20, while 200 from the
    // 128 picture gives 128.
    const int given = std::min(size, drawn);
    QCOMPARE(icon.actualSize(QSize(size, size)), QSize(given, given));
    // The ratio 1.0 keeps the result independent of the screen's scaling, and the common format
    // lets images be compared whatever the PNG's own format.
    const QImage image = icon.pixmap(QSize(size, size), 1.0)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(image.size(), QSize(given, given));
    if (given == drawn) {
        // The picture drawn for that size itself, not a scaled neighbour.
        QCOMPARE(image, file.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    } else {
        QVERIFY2(opaquePixels(image) > given * given / 4, "the reduced picture is mostly empty");
    }
}

// Qt copies each offered size into a property of every window; 128 pixels
// alone would be 64 KB of it.
void AppIconTest::windowSystemIsOfferedTheSizesDesktopsShow()
{
    const QList<QSize> expected = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    // The comparison includes order, and 128 must be absent although the icon still answers a
    // request for it.
    QCOMPARE(appIcon().availableSizes(), expected);
}

void AppIconTest::windowSizeHasAtMostSixteenColours()
{
    // Read from the file and not through the icon, since a pixmap need not keep the palette.
    const QImage image(QStringLiteral(":/icons/velkor-32.png"));
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY2(image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono,
             "the 32 px icon is not an indexed picture");
    // colorCount is 0 for images without a colour table, so this limit means something only after
    // the format check above.
    QVERIFY(image.colorCount() <= 16);

    QSet<QRgb> used;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The colour includes alpha, so transparent counts as one of the sixteen.
            used.insert(image.pixel(x, y));
        }
    }
    QVERIFY2(used.size() <= 16, qPrintable(QStringLiteral("%1 colours used").arg(used.size())));
}

QTEST_MAIN(AppIconTest)
#include "app_icon_test.moc"
