/*
 * Checks the conversions between twips and pixels, in sizes and rectangles whose scale follows the
 * interface font, and in positions that use a fixed 15 twips per pixel. Table-driven tests pin the
 * rounding and the range limits, while nested loops sweep rectangles and a single loop takes
 * positions to twips and back. The tests share no state, so they do not depend on running in a
 * given order.
 */
#include "twips_font.h"

#include <QFont>
#include <QTest>

using velkor::TwipsScale;

// Qt Test runs each private slot as a test and finds its rows through the slot of the same name
// plus "_data", so the two must be renamed together.
class TwipsTest : public QObject
{
    Q_OBJECT

private slots:
    void convertsTwipsToPixels_data();
    void convertsTwipsToPixels();
    void adjacentRectanglesStayAdjacent_data();
    void adjacentRectanglesStayAdjacent();
    void convertsPixelsToTwips();
    void scalesWithTheInterfaceFont_data();
    void scalesWithTheInterfaceFont();
    void convertsPositions_data();
    void convertsPositions();
    void positionsRoundTrip();
};

void TwipsTest::convertsTwipsToPixels_data()
{
    QTest::addColumn<double>("twipsPerPixel");
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");

    QTest::newRow("zero is zero") << 15.0 << 0 << 0;
    QTest::newRow("15 twips are one pixel at 96 dpi") << 15.0 << 15 << 1;
    QTest::newRow("7 twips round down") << 15.0 << 7 << 0;
    QTest::newRow("8 twips round up") << 15.0 << 8 << 1;
    QTest::newRow("a main window width") << 15.0 << 4800 << 320;
    QTest::newRow("-7 twips round to zero") << 15.0 << -7 << 0;
    QTest::newRow("-8 twips round to minus one") << 15.0 << -8 << -1;
    QTest::newRow("a larger font gives more pixels") << 7.5 << 4800 << 640;
    // Ties go towards positive infinity, not away from zero: 15 / 10 = 1.5 gives 2, while -15 / 10
    // = -1.5 gives -1 in the next row.
    QTest::newRow("a half pixel rounds up") << 10.0 << 15 << 2;
    QTest::newRow("a negative half pixel rounds up too") << 10.0 << -15 << -1;
}

void TwipsTest::convertsTwipsToPixels()
{
    QFETCH(double, twipsPerPixel);
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QCOMPARE(TwipsScale(twipsPerPixel).toPixels(twips), pixels);
    QCOMPARE(TwipsScale(twipsPerPixel).toPixels(QSize(twips, twips)), QSize(pixels, pixels));
}

void TwipsTest::adjacentRectanglesStayAdjacent_data()
{
    QTest::addColumn<double>("twipsPerPixel");
    QTest::newRow("at 96 dpi") << 15.0;
    QTest::newRow("with a font a fifth larger") << 12.5;
    QTest::newRow("with a font of an odd size") << 13.7;
    QTest::newRow("with a font twice as large") << 7.5;
}

// This holds only if a rectangle's width is the difference of its rounded edges. At 15 twips per
// pixel, left 6 and width 22 put the edges at 0 and 2 (28 / 15 = 1.87), so the width must be 2,
// although 22 alone rounds to 1.
void TwipsTest::adjacentRectanglesStayAdjacent()
{
    // Controls that touch in twips must neither overlap nor leave a gap.
    QFETCH(double, twipsPerPixel);
    const TwipsScale scale(twipsPerPixel);
    for (int left = -120; left < 2000; left += 7) {
        for (int width = 0; width < 400; width += 11) {
            const QRect first = scale.toPixels(QRect(left, left / 2, width, 300));
            const QRect second = scale.toPixels(QRect(left + width, left / 2, 255, 300));
            // x() + width() is the edge just past the rectangle; QRect::right() would be one less.
            QCOMPARE(first.x() + first.width(), second.x());
            QCOMPARE(first.y(), second.y());
            QCOMPARE(first.height(), second.height());
            QCOMPARE(first.x(), scale.toPixels(left));
        }
    }
}

void TwipsTest::convertsPixelsToTwips()
{
    const TwipsScale standard;
    QCOMPARE(standard.twipsPerPixel(), 15.0);
    QCOMPARE(standard.toTwips(320), 4800);
    QCOMPARE(standard.toTwips(QPoint(-2, 3)), QPoint(-30, 45));
    QCOMPARE(standard.toTwips(QSize(320, 240)), QSize(4800, 3600));
    // 3 * 12.5 = 37.5, so a half twip rounds up here.
    QCOMPARE(TwipsScale(12.5).toTwips(3), 38);
}

void TwipsTest::scalesWithTheInterfaceFont_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<double>("twipsPerPixel");

    const auto points = [](double size) {
        QFont font;
        font.setPointSizeF(size);
        return font;
    };
    const auto pixels = [](int size) {
        QFont font;
        font.setPixelSize(size);
        return font;
    };
    QTest::newRow("a 9-point font keeps 15 twips per pixel") << points(9) << 15.0;
    // The expected scale is 15 * 9 / point size: 15 * 9 / 12 = 11.25.
    QTest::newRow("a 12-point font grows the layout by a third") << points(12) << 11.25;
    QTest::newRow("an 18-point font doubles the layout") << points(18) << 7.5;
    // The formula would give 15 * 9 / 6 = 22.5, so the result is capped at 15.
    QTest::newRow("a 6-point font never shrinks the layout") << points(6) << 15.0;
    // A font set in pixels reports a point size of -1, so its scale has to come from the pixel
    // size: 15 * 12 / 24 = 7.5.
    QTest::newRow("a 24-pixel font doubles the layout") << pixels(24) << 7.5;
    QTest::newRow("a 12-pixel font is the design size") << pixels(12) << 15.0;
}

void TwipsTest::scalesWithTheInterfaceFont()
{
    QFETCH(QFont, font);
    QFETCH(double, twipsPerPixel);
    QCOMPARE(velkor::twipsScaleForFont(font).twipsPerPixel(), twipsPerPixel);
}

void TwipsTest::convertsPositions_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");

    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("one pixel") << 15 << 1;
    QTest::newRow("7 twips are nearer zero") << 7 << 0;
    QTest::newRow("8 twips are nearer one pixel") << 8 << 1;
    QTest::newRow("-7 twips are nearer zero") << -7 << 0;
    QTest::newRow("-8 twips are nearer minus one pixel") << -8 << -1;
    QTest::newRow("a position left of the primary screen") << -1500 << -100;
    // INT_MAX / 15 is about 143165576.47 and INT_MIN / 15 about -143165576.53, hence the different
    // last digits. Adding half a pixel to the twips in int before dividing would overflow.
    QTest::newRow("the largest position stays in range") << INT_MAX << 143165576;
    QTest::newRow("the smallest position stays in range") << INT_MIN << -143165577;
}

void TwipsTest::convertsPositions()
{
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QCOMPARE(velkor::positionTwipsToPixels(twips), pixels);
}

void TwipsTest::positionsRoundTrip()
{
    // Positions use the fixed 15 whatever the font, so a stored position
    // comes back to the same pixel.
    for (int pixels = -5000; pixels <= 5000; ++pixels) {
        const int twips = velkor::pixelsToPositionTwips(pixels);
        QCOMPARE(twips, pixels * 15);
        QCOMPARE(velkor::positionTwipsToPixels(twips), pixels);
    }
    // Fifteen times these values does not fit an int, so the result saturates, and the round trip
    // above does not extend to them.
    QCOMPARE(velkor::pixelsToPositionTwips(INT_MAX), INT_MAX);
    QCOMPARE(velkor::pixelsToPositionTwips(INT_MIN), INT_MIN);
}

// QFont needs a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(TwipsTest)
#include "twips_test.moc"
