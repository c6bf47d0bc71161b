// Where the pad goes beside the main window, on exact frames and screens no
// platform needs to have.

#include "pad_placement.h"
#include "window_frame.h"

#include <QTest>

// Nothing here opens a window: rectangles go in and a corner comes out, so each expected point can
// be worked out by hand from its row.
class PadPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void flushByTheVisibleFrames_data();
    void flushByTheVisibleFrames();
};

void PadPlacementTest::placement_data()
{
    QTest::addColumn<QRect>("main");
    // Height of the title bar from the top of main. When the pad has to overlap the main window,
    // this strip is the part to keep uncovered.
    QTest::addColumn<int>("titleBar");
    QTest::addColumn<QSize>("pad");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("placement");

    const QRect screen(0, 0, 1920, 1080);
    const QSize pad(150, 160);
    QTest::newRow("room on the right: flush against the right edge, tops aligned")
        << QRect(100, 200, 283, 290) << 25 << pad << screen << QPoint(383, 200);
    // 1487 + 283 + 150 = 1920, exactly the screen's width. One pixel more, as in the next row,
    // sends the pad to the left, at 1488 - 150 = 1338.
    QTest::newRow("the pad just fits on the right")
        << QRect(1487, 200, 283, 290) << 25 << pad << screen << QPoint(1770, 200);
    QTest::newRow("one pixel short on the right: flush against the left edge")
        << QRect(1488, 200, 283, 290) << 25 << pad << screen << QPoint(1338, 200);
    QTest::newRow("main window against the screen's right edge: the pad on its left")
        << QRect(1637, 300, 283, 290) << 25 << pad << screen << QPoint(1487, 300);
    QTest::newRow("main window off the left edge: the right side is on the screen")
        << QRect(-200, 100, 283, 290) << 25 << pad << screen << QPoint(83, 100);
    QTest::newRow("main window partly above the screen: the pad's top on the screen")
        << QRect(100, -50, 283, 290) << 25 << pad << screen << QPoint(383, 0);
    // The tops can no longer align: the lowest top that keeps the pad on the screen is 1080 - 160
    // = 920.
    QTest::newRow("main window low on the screen: the pad's bottom on the screen")
        << QRect(100, 1000, 283, 290) << 25 << pad << screen << QPoint(383, 920);
    // The right side would end at 3500 + 283 + 150 = 3933, past this screen's end at 3840, so the
    // pad goes to 3500 - 150 = 3350.
    QTest::newRow("a second screen to the right: placed on the main window's")
        << QRect(3500, 100, 283, 290) << 25 << pad << QRect(1920, 0, 1920, 1080)
        << QPoint(3350, 100);

    // Neither side has room.
    const QRect small(0, 0, 800, 600);
    const QRect centred(187, 81, 426, 438); // 4245 × 4035 twips at 144 dpi, with its frame
    const QSize padAt144(226, 262);
    // No place beside, above or below fits, so the pad overlaps the window from 800 - 226 = 574
    // and 600 - 262 = 338. The title bar ends at 81 + 34 = 115, well above it.
    QTest::newRow("800×600 at 144 dpi: the bottom-right corner, clear of the title bar")
        << centred << 34 << padAt144 << small << QPoint(574, 338);
    QTest::newRow("room below: under the main window, at the screen's right edge")
        << centred << 34 << padAt144 << QRect(0, 0, 800, 1000) << QPoint(574, 519);
    // Above means a top at 300 - 160 = 140, which is 160 px from the aligned top of 300. Below
    // means 590, which is 290 px away, so above wins.
    QTest::newRow("room above and below: above, nearer the tops-aligned place")
        << QRect(100, 300, 1720, 290) << 25 << pad << screen << QPoint(1770, 140);
    // At the top of the screen the pad would cover 150 × 30 px, all of it title bar. At 560 - 280
    // = 280 it covers 150 × 170 px but leaves the title bar free, and that counts for more. With a
    // title bar of 0 in the next row, the smaller cover decides.
    QTest::newRow("covering the title bar alone would cover less: below it all the same")
        << QRect(100, 250, 600, 200) << 30 << QSize(250, 280) << QRect(0, 0, 800, 560)
        << QPoint(550, 280);
    QTest::newRow("an empty title bar: the least cover wherever it is")
        << QRect(100, 250, 600, 200) << 0 << QSize(250, 280) << QRect(0, 0, 800, 560)
        << QPoint(550, 0);
    // Clearing the title bar would need a top at 50, but a pad 280 px high on a screen of 300 px
    // can start at 20 at the lowest.
    QTest::newRow("a screen too low to clear the title bar: as low as it allows")
        << QRect(100, 20, 600, 400) << 30 << QSize(250, 280) << QRect(0, 0, 800, 300)
        << QPoint(550, 20);
    QTest::newRow("main window off the screen: the nearest place wholly on it")
        << QRect(2000, 100, 283, 290) << 25 << pad << screen << QPoint(1770, 100);
    QTest::newRow("main window far off the left edge: at the screen's left edge")
        << QRect(-500, 100, 283, 290) << 25 << pad << screen << QPoint(0, 100);
    QTest::newRow("a pad wider than the screen keeps its left edge on it, below the main window")
        << QRect(10, 10, 100, 100) << 25 << QSize(400, 160) << QRect(0, 0, 300, 600)
        << QPoint(0, 110);
    // At the right edge, x = -626, the pad would cover 52 px of the window's width. At the left
    // edge, x = -1200, it covers only 26 px. The bottom position is -200 - 262 = -462.
    QTest::newRow("a screen that does not start at 0,0: the left covers less")
        << QRect(-1000, -700, 426, 438) << 34 << padAt144 << QRect(-1200, -800, 800, 600)
        << QPoint(-1200, -462);
}

void PadPlacementTest::placement()
{
    QFETCH(QRect, main);
    QFETCH(int, titleBar);
    QFETCH(QSize, pad);
    QFETCH(QRect, screen);
    QFETCH(QPoint, placement);
    const QPoint placed = velkor::padPlacement(main, titleBar, pad, screen);
    QCOMPARE(placed, placement);
    const QRect placedPad(placed, pad);
    // Staying wholly on the screen can be asked only of a pad that fits it, so the row with the
    // pad 400 px wide on a 300 px screen skips this check.
    if (pad.width() <= screen.width() && pad.height() <= screen.height()) {
        QVERIFY(screen.contains(placedPad));
    }
}

// On Windows each window's rectangle is wider than its visible frame by
// invisible borders on the left, right and bottom, which grow with the
// scale; the pad is placed by the visible frames and moved by its rectangle.
void PadPlacementTest::flushByTheVisibleFrames_data()
{
    QTest::addColumn<QRect>("mainWindow"); // the main window's rectangle
    QTest::addColumn<int>("border");       // invisible border, each of three sides
    QTest::addColumn<int>("titleBar");     // visible frame's top to the client area's
    QTest::addColumn<QSize>("padWindow");  // the pad's rectangle
    QTest::addColumn<QPoint>("moved");     // where the pad's rectangle goes

    // The visible main frame ends at 800 + 299 - 7 = 1092, where the pad's visible frame must
    // start. The pad's rectangle begins one border earlier, at 1085.
    QTest::newRow("Windows at 100 %: 7 px borders")
        << QRect(800, 380, 299, 331) << 7 << 31 << QSize(163, 194) << QPoint(1085, 380);
    QTest::newRow("Windows at 150 %: 11 px borders")
        << QRect(740, 300, 447, 488) << 11 << 45 << QSize(240, 286) << QPoint(1165, 300);
    QTest::newRow("Windows at 200 %: 14 px borders")
        << QRect(660, 220, 594, 646) << 14 << 60 << QSize(318, 380) << QPoint(1226, 220);
    // With borders of 0 the rectangle and the visible frame are the same, so the pad goes straight
    // to 815 + 289 = 1104.
    QTest::newRow("Wine, no DWM: the rectangles show")
        << QRect(815, 383, 289, 319) << 0 << 23 << QSize(155, 184) << QPoint(1104, 383);
    QTest::newRow("at an odd physical pixel")
        << QRect(673, 227, 573, 631) << 14 << 60 << QSize(304, 361) << QPoint(1218, 227);
}

void PadPlacementTest::flushByTheVisibleFrames()
{
    QFETCH(QRect, mainWindow);
    QFETCH(int, border);
    QFETCH(int, titleBar);
    QFETCH(QSize, padWindow);
    QFETCH(QPoint, moved);
    // The margins are left, top, right and bottom. The top is 0, so the rectangle and the visible
    // frame share their upper edge.
    const QMargins invisible(border, 0, border, border);
    const QRect screen(0, 0, 1920, 1080);
    const QRect mainVisible = mainWindow.marginsRemoved(invisible);
    // The pad is where Qt first put it; only its size and borders matter.
    const QRect padRect(QPoint(900, 500), padWindow);
    const QRect padVisible = padRect.marginsRemoved(invisible);

    const QPoint corner = velkor::padPlacement(mainVisible, titleBar, padVisible.size(), screen);
    // The corner is meant for the visible frame, but a window is moved by its rectangle. The
    // offset between the two, 7 px in the first row, is therefore taken off: 1092 becomes 1085.
    const QPoint placed = velkor::movedCornerFor(corner, padVisible, padRect.topLeft());
    QCOMPARE(placed, moved);
    // Applies the same shift to the visible frame, so the two checks below test what the user
    // would see, independently of the expected point in the row.
    const QRect padShown = padVisible.translated(placed - padRect.topLeft());
    QCOMPARE(padShown.left(), mainVisible.right() + 1); // flush, no gap, no overlap
    QCOMPARE(padShown.top(), mainVisible.top());        // tops aligned
}

// Plain rectangle arithmetic needs no application object, so this main function creates none.
QTEST_APPLESS_MAIN(PadPlacementTest)
#include "pad_placement_test.moc"
