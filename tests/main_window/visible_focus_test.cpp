// What the fields must show to be read right, in the style the program runs
// with on each platform (and Fusion and the plain Windows style, which are
// drawn the same everywhere):
// - every control that takes the focus shows it, in both windows: a capture
//   of the control with the focus elsewhere and one with the focus on it must
//   differ visibly;
// - text an input method is composing looks unlike committed text, with the
//   text where it stands;
// - a figure longer than its field ends with an ellipsis while the field has
//   no focus.
// The suite runs again at 1.5 and 2 times (QT_SCALE_FACTOR), where the
// styles draw at other sizes.

#include "field_start.h"
#include "form1.h"
#include "form3.h"
#include "main_window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextCharFormat>
#include <QtMath>

#include <algorithm>
#include <vector>

using velkor::Form1;
using velkor::Form3;

namespace {

// The style the program gets from the platform it is built for.
#ifdef Q_OS_WIN
const QString kProgramStyle = QStringLiteral("windowsvista");
#else
const QString kProgramStyle = QStringLiteral("fusion");
#endif

// Pixels of the two captures that differ at all.
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size()) {
        return a.width() * a.height();
    }
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            count += a.pixel(x, y) != b.pixel(x, y);
        }
    }
    return count;
}

QImage capture(QWidget *control)
{
    return control->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The rows of a capture from `from` to `to` (device pixels, `to` excluded).
QImage rows(const QImage &image, int from, int to)
{
    return image.copy(0, from, image.width(), qMax(0, to - from));
}

// What mozc sends while 995 is composing: the full-width digits, underlined,
// with its caret after them.
QInputMethodEvent composing(const QString &preedit)
{
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    return QInputMethodEvent(
        preedit, {{QInputMethodEvent::TextFormat, 0, static_cast<int>(preedit.size()), underline},
                  {QInputMethodEvent::Cursor, static_cast<int>(preedit.size()), 1, QVariant()}});
}

QStringList stylesToShow()
{
    QStringList styles{kProgramStyle};
    for (const QString &style : {QStringLiteral("fusion"), QStringLiteral("windows")}) {
        if (!styles.contains(style)) {
            styles << style;
        }
    }
    return styles;
}

} // namespace

class VisibleFocusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void focusShowsOnEveryControl_data();
    void focusShowsOnEveryControl();
    void compositionShowsUnlikeCommittedText_data();
    void compositionShowsUnlikeCommittedText();
    void longFigureEndsWithEllipsis_data();
    void longFigureEndsWithEllipsis();
    void rateShowsWhole_data();
    void rateShowsWhole();

private:
    velkor::test::MainWindowFixture m_fixture;
};

void VisibleFocusTest::initTestCase()
{
    QStyle *style = QStyleFactory::create(kProgramStyle);
    QVERIFY2(style, qPrintable(kProgramStyle + QStringLiteral(" is not available")));
    QApplication::setStyle(style);
    // A caret that blinks would make the captures depend on the moment.
    QApplication::setCursorFlashTime(0);
}

void VisibleFocusTest::init()
{
    m_fixture.setUp();
}

void VisibleFocusTest::cleanup()
{
    m_fixture.tearDown();
    if (QApplication::style()->name() != kProgramStyle) {
        QApplication::setStyle(QStyleFactory::create(kProgramStyle));
    }
}

void VisibleFocusTest::focusShowsOnEveryControl_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("elsewhere"); // where the focus is for the first capture
    QTest::addColumn<bool>("isPerCent");

    // Each focus stop of the main window in tab order; Text3 takes the focus
    // only while per cent is the method.
    const QString form1 = QStringLiteral("Form1");
    QTest::newRow("the amount field") << form1 << "Text1"
                                      << "Command1" << false;
    QTest::newRow("the tenths option button") << form1 << "Option1"
                                              << "Text1" << false;
    QTest::newRow("the per-cent option button") << form1 << "Option2"
                                                << "Text1" << true;
    QTest::newRow("the tenths rate field") << form1 << "Text2"
                                           << "Text1" << false;
    QTest::newRow("the per-cent rate field") << form1 << "Text3"
                                             << "Text1" << true;
    QTest::newRow("the round-half-up option button") << form1 << "Option3"
                                                     << "Text1" << false;
    QTest::newRow("the truncate option button") << form1 << "Option4"
                                                << "Text1" << false;
    QTest::newRow("the amount after discount (read-only)") << form1 << "Text4"
                                                           << "Text1" << false;
    QTest::newRow("the discount amount (read-only)") << form1 << "Text5"
                                                     << "Text1" << false;
    QTest::newRow("計算, the main window's Enter button") << form1 << "Command1"
                                                          << "Text1" << false;

    const QString form3 = QStringLiteral("Form3");
    QTest::newRow("計算, the pad's Enter button") << form3 << "Command2"
                                                  << "Command6" << false;
    QTest::newRow("the pad's target selector") << form3 << "Combo1"
                                               << "Command2" << false;
    QTest::newRow("the pad's digit key 1") << form3 << "Command7_0"
                                           << "Command2" << false;
    QTest::newRow("the pad's digit key 0") << form3 << "Command7_9"
                                           << "Command2" << false;
    QTest::newRow("the pad's AC key") << form3 << "Command6"
                                      << "Command2" << false;
    QTest::newRow("the pad's backspace key") << form3 << "Command5"
                                             << "Command2" << false;
}

void VisibleFocusTest::focusShowsOnEveryControl()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, elsewhere);
    QFETCH(bool, isPerCent);

    Form1 &form = m_fixture.shownWindow();
    if (isPerCent) {
        QTest::mouseClick(form.Option2, Qt::LeftButton);
    }
    QWidget *top = &form;
    if (window == QLatin1String("Form3")) {
        Form3 *pad = m_fixture.openPad();
        QVERIFY(pad);
        top = pad;
    }
    top->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(top));
    QCOMPARE(top->style()->name(), kProgramStyle);

    auto *target = top->findChild<QWidget *>(control);
    auto *other = top->findChild<QWidget *>(elsewhere);
    QVERIFY(target && other);
    QVERIFY(target->isEnabled() && target->isVisible());

    // No key has moved the focus: the focus must show however it came.
    other->setFocus(Qt::OtherFocusReason);
    QVERIFY(other->hasFocus());
    const QImage without = capture(target);
    target->setFocus(Qt::OtherFocusReason);
    QVERIFY(target->hasFocus());
    const QImage with = capture(target);

    // At least as many pixels as a dotted line (the Windows styles' focus
    // rectangle) along half the control's outline: a mark one can see, not a
    // pixel or two of antialiasing.
    const int enough = (with.width() + with.height()) / 2;
    const int differing = differingPixels(without, with);
    QVERIFY2(differing >= enough,
             qPrintable(QStringLiteral("%1 of %2 x %3 pixels differ; %4 needed")
                            .arg(differing)
                            .arg(with.width())
                            .arg(with.height())
                            .arg(enough)));
}

void VisibleFocusTest::compositionShowsUnlikeCommittedText_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("preedit");
    // The read-only result fields take no input method. A rate field holds
    // one full-width digit in the window's font (a longer text is drawn
    // smaller once committed, which would be another picture).
    for (const QString &style : stylesToShow()) {
        QTest::addRow("%s, Text1", qPrintable(style))
            << style << "Text1" << QStringLiteral("９９５");
        QTest::addRow("%s, Text2", qPrintable(style)) << style << "Text2" << QStringLiteral("１");
        QTest::addRow("%s, Text3", qPrintable(style)) << style << "Text3" << QStringLiteral("５");
    }
}

void VisibleFocusTest::compositionShowsUnlikeCommittedText()
{
    QFETCH(QString, style);
    QFETCH(QString, field);
    QFETCH(QString, preedit);

    QApplication::setStyle(QStyleFactory::create(style));
    Form1 &form = m_fixture.shownWindow();
    QCOMPARE(form.style()->name(), style);
    if (field == QLatin1String("Text3")) {
        QTest::mouseClick(form.Option2, Qt::LeftButton);
    }
    auto *target = form.findChild<QLineEdit *>(field);
    QVERIFY(target);
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    target->setFocus(Qt::OtherFocusReason);
    QVERIFY(target->hasFocus());
    const QSize size = target->size();

    QInputMethodEvent open = composing(preedit);
    QApplication::sendEvent(target, &open);
    QVERIFY(target->text().isEmpty());
    const QImage whileComposing = capture(target);
    // The same text in the field, as committed text looks (a commit into a
    // rate field goes in narrowed, which would show other glyphs).
    QInputMethodEvent cancel;
    QApplication::sendEvent(target, &cancel);
    target->setText(preedit);
    target->end(false);
    const QImage committed = capture(target);

    // The field keeps its size, and the text stands where it stood: the
    // upper half of the text room, where the glyphs' bodies are, is the same
    // in both captures (the caret is after the text in both). Only the foot
    // differs, where the marks are (the input method's underline, where the
    // font leaves it room, and the field's own).
    QCOMPARE(target->size(), size);
    const qreal ratio = whileComposing.devicePixelRatio();
    const int middle = qFloor(velkor::fieldTextRoom(target).center().y() * ratio);
    QCOMPARE(differingPixels(rows(whileComposing, 0, middle), rows(committed, 0, middle)), 0);
    // The mark: at least a line of device pixels under each composed
    // character's advance.
    const int enough = qFloor(target->fontMetrics().horizontalAdvance(preedit) * ratio * 0.8);
    const int differing = differingPixels(whileComposing, committed);
    QVERIFY2(differing >= enough,
             qPrintable(QStringLiteral("%1 pixels differ; %2 needed").arg(differing).arg(enough)));
}

void VisibleFocusTest::longFigureEndsWithEllipsis_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("field");
    for (const QString &style : stylesToShow()) {
        for (const char *field : {"Text1", "Text4", "Text5"}) {
            QTest::addRow("%s, %s", qPrintable(style), field) << style << field;
        }
    }
}

void VisibleFocusTest::longFigureEndsWithEllipsis()
{
    QFETCH(QString, style);
    QFETCH(QString, field);

    QApplication::setStyle(QStyleFactory::create(style));
    Form1 &form = m_fixture.shownWindow();
    auto *target = form.findChild<QLineEdit *>(field);
    QVERIFY(target);
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Command1->setFocus(Qt::OtherFocusReason);

    // The field empty, then holding a figure far longer than it: digits all
    // the way, so that a glyph the edge cut would show in the text room's
    // last columns.
    const QImage empty = capture(target);
    const QString figure = QStringLiteral("￥888,888,888,888,888,888,888");
    target->setText(figure);
    QVERIFY(!velkor::isTextWholeInView(target));
    const QImage cut = capture(target);
    const qreal ratio = cut.devicePixelRatio();
    const QRect room = velkor::fieldTextRoom(target);
    const QRect device(qCeil(room.left() * ratio), qCeil(room.top() * ratio),
                       qFloor(room.width() * ratio), qFloor(room.height() * ratio));

    // Per column of the text room: how many of its pixels the text changed.
    std::vector<int> inkRows;
    for (int x = device.left(); x <= device.right(); ++x) {
        int count = 0;
        for (int y = device.top(); y <= device.bottom(); ++y) {
            count += cut.pixel(x, y) != empty.pixel(x, y);
        }
        inkRows.push_back(count);
    }
    // The last columns (the text margin) are empty: no glyph runs into the
    // edge. Before them, the last ink is the ellipsis: three dots on the
    // baseline, much lower than the digits.
    const int margin = qFloor(2 * ratio);
    const int columns = static_cast<int>(inkRows.size());
    for (int i = columns - margin; i < columns; ++i) {
        QVERIFY2(inkRows[i] == 0,
                 qPrintable(QStringLiteral("ink in the margin, column %1").arg(i)));
    }
    int last = columns - 1;
    while (last >= 0 && inkRows[last] == 0) {
        --last;
    }
    QVERIFY(last > 0);
    const int tallest = *std::max_element(inkRows.begin(), inkRows.end());
    const int ellipsisWidth =
        qFloor(target->fontMetrics().horizontalAdvance(QChar(0x2026)) * ratio);
    int tallestAtEnd = 0;
    for (int i = qMax(0, last - ellipsisWidth / 2); i <= last; ++i) {
        tallestAtEnd = qMax(tallestAtEnd, inkRows[i]);
    }
    QVERIFY2(tallestAtEnd * 2 < tallest,
             qPrintable(QStringLiteral("the text ends in ink %1 rows high; digits are %2")
                            .arg(tallestAtEnd)
                            .arg(tallest)));

    // With the focus, the field holds the whole text as it is (no mark), and
    // the tooltip has all of it.
    QCOMPARE(target->toolTip(), figure);
    target->setFocus(Qt::OtherFocusReason);
    QCOMPARE(target->text(), figure);
}

void VisibleFocusTest::rateShowsWhole_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("mustFit"); // or else be drawn as small as the field draws
    for (const QString &style : stylesToShow()) {
        QTest::addRow("%s, 2.5 in Text2", qPrintable(style)) << style << "Text2"
                                                             << "2.5" << true;
        QTest::addRow("%s, 10 in Text2", qPrintable(style)) << style << "Text2"
                                                            << "10" << true;
        // Whole with the desktop's fonts; the test platform's are wider.
        QTest::addRow("%s, 12.5 in Text3", qPrintable(style)) << style << "Text3"
                                                              << "12.5" << false;
        QTest::addRow("%s, 12.3456789 in Text3", qPrintable(style)) << style << "Text3"
                                                                    << "12.3456789" << false;
    }
}

void VisibleFocusTest::rateShowsWhole()
{
    QFETCH(QString, style);
    QFETCH(QString, field);
    QFETCH(QString, rate);
    QFETCH(bool, mustFit);

    QApplication::setStyle(QStyleFactory::create(style));
    Form1 &form = m_fixture.shownWindow();
    QTest::mouseClick(field == QLatin1String("Text3") ? form.Option2 : form.Option1,
                      Qt::LeftButton);
    auto *target = form.findChild<QLineEdit *>(field);
    QVERIFY(target);
    const QFont own = target->font();
    const QFont smallest = [&] {
        QFont font = own;
        font.setPointSizeF(own.pointSizeF() * 2 / 3);
        return font;
    }();
    target->setText(rate);
    const bool isWhole = velkor::isTextWholeInView(target);
    QVERIFY(isWhole || !mustFit);
    // Smaller only as far as it takes, never below two thirds of the
    // window's font; and what does not fit says so (tooltip, ellipsis).
    const qreal size = target->font().pointSizeF();
    QVERIFY(size >= smallest.pointSizeF() - 0.01);
    QVERIFY(isWhole || size < smallest.pointSizeF() + 0.25);
    QCOMPARE(target->toolTip().isEmpty(), isWhole);
    // Back to the window's font once the text fits in it.
    target->setText(QStringLiteral("5"));
    QCOMPARE(target->font(), own);
}

QTEST_MAIN(VisibleFocusTest)
#include "visible_focus_test.moc"
