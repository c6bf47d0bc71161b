/*
 * Checks that the application icon lists a picture for each size in a table, and that the resource
 * file of that size has the right dimensions and is not mostly empty. A separate test holds the 32
 * pixel file to an indexed palette of sixteen colours. The icon comes from appIcon(), while the
 * files are read directly by a name built from the size.
 */
#include "app_icon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <QTest>

using velkor::appIcon;

class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void iconOffersEverySize_data();
    void iconOffersEverySize();
    void windowSizeHasAtMostSixteenColours();
};

void TestAppIcon::iconOffersEverySize_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("the 16 pixel picture for menus and title bars") << 16;
    QTest::newRow("the 24 pixel picture for toolbars") << 24;
    QTest::newRow("the 32 pixel picture is the window icon proper") << 32;
    QTest::newRow("the 48 pixel picture for task switchers") << 48;
    QTest::newRow("the 64 pixel picture for high dpi title bars") << 64;
    QTest::newRow("the 128 pixel picture for launchers") << 128;
    // The 256 pixel picture is for software centres, which take it from the
    // icon theme (resources_install checks it is installed), not the window.
}

void TestAppIcon::iconOffersEverySize()
{
    QFETCH(int, size);
    const QIcon icon = appIcon();
    QVERIFY(!icon.isNull());
    QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
             qPrintable(QStringLiteral("no %1 px picture").arg(size)));

    // The picture for that size must be a real one of that size, not a
    // scaled neighbour, and must not be blank.
    const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
    // QIcon hands out a smaller pixmap when it has nothing large enough, which this would catch.
    QCOMPARE(image.size(), QSize(size, size));
    const QImage file(QStringLiteral(":/icons/velkor-%1.png").arg(size));
    QCOMPARE(file.size(), QSize(size, size));
    int opaque = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Only alpha 255 counts, so soft edges add nothing.
            opaque += qAlpha(file.pixel(x, y)) == 255 ? 1 : 0;
        }
    }
    // The limit is a quarter of the area: a 32 pixel picture needs more than 256 opaque pixels out
    // of 1024.
    QVERIFY2(opaque > size * size / 4, "the picture is mostly empty");
}

void TestAppIcon::windowSizeHasAtMostSixteenColours()
{
    const QImage image(QStringLiteral(":/icons/velkor-32.png"));
    QCOMPARE(image.size(), QSize(32, 32));
    // Checked before the colour count, which is 0 for an image without a palette and would pass.
    QVERIFY2(image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono,
             "the 32 px icon is not an indexed picture");
    QVERIFY(image.colorCount() <= 16);

    QSet<QRgb> used;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Collects the colours really drawn, alpha included, apart from the palette's length.
            used.insert(image.pixel(x, y));
        }
    }
    QVERIFY2(used.size() <= 16, qPrintable(QStringLiteral("%1 colours used").arg(used.size())));
}

QTEST_MAIN(TestAppIcon)
#include "tst_app_icon.moc"
