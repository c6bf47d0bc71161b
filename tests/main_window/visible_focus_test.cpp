// Every control that takes the focus shows it, in both windows, in the style
// the program runs with on each platform: a capture of the control with the
// focus elsewhere and one with the focus on it must differ visibly. The suite
// runs again at 1.5 and 2 times (QT_SCALE_FACTOR), where the styles draw
// their focus at other sizes.

#include "form1.h"
#include "form3.h"
#include "main_window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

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

QTEST_MAIN(VisibleFocusTest)
#include "visible_focus_test.moc"
