// The numeric pad on the real main window, opened through its menu: the
// main window's change rules and calculation run on what the pad writes, and
// a method picked in the main window reaches the very next pad key.

#include "exact_decimal.h"
#include "form1.h"
#include "form3.h"
#include "locale_number.h"
#include "main_window_fixture.h"
#include "recording_services.h"
#include "services.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using velkor::ExactDecimal;
using velkor::Form1;
using velkor::Form3;
using velkor::LocaleNumbers;
using velkor::test::RecordingServices;

namespace {

// The values are passed straight to Combo1's setCurrentIndex, so they must match the order of its
// entries; -1 is Qt's index for no entry.
enum Pick { NothingPicked = -1, AmountEntry = 0, RateEntry = 1 };

// Expected amounts go through LocaleNumbers instead of being written out, so the tests check which
// value is shown and not how currency is spelled.
QString currency(std::int64_t value)
{
    return LocaleNumbers().currency(ExactDecimal::fromInteger(value));
}

} // namespace

class PadWithForm1Test : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void changeRulesRunOnWhatThePadWrites_data();
    void changeRulesRunOnWhatThePadWrites();
    void calculateKeyRunsTheCalculation_data();
    void calculateKeyRunsTheCalculation();
    void keysCalculateOnceInTheActiveWindow_data();
    void keysCalculateOnceInTheActiveWindow();
    void digitsAppendToTheFormattedAmount();
    void methodPickedInTheMainWindowReachesTheNextKey();
    void reopenedThroughTheMenuIsNewAndPlacedAgain();

private:
    Form1 &shownForm();
    Form3 *openPad();
    void pick(Pick item);
    void press(const QString &keys);

    velkor::test::MainWindowFixture m_fixture;
    // Bound to a part of m_fixture, so m_fixture must stay declared above it: members are
    // initialised in declaration order.
    RecordingServices &m_services = m_fixture.services();
    // Goes null by itself when the pad is destroyed, which cleanup and the reopening test use to
    // see that it is gone.
    QPointer<Form3> m_pad;
};

// Every box a test brings up is answered in advance; any other fails it.
void PadWithForm1Test::init()
{
    m_fixture.setUp(QStringLiteral("ja_JP"));
}

void PadWithForm1Test::cleanup()
{
    m_fixture.tearDown(); // deletes the main window, which takes the pad with it
    QVERIFY(m_pad.isNull());
}

Form1 &PadWithForm1Test::shownForm()
{
    return m_fixture.shownWindow();
}

// Through the menu item, as the user opens it.
Form3 *PadWithForm1Test::openPad()
{
    // Stored before it is returned because pick and press work on m_pad. They don't test it for
    // null, so a test verifies the result of openPad first.
    m_pad = m_fixture.openPad();
    return m_pad;
}

void PadWithForm1Test::pick(Pick item)
{
    m_pad->Combo1->setCurrentIndex(item);
}

// Clicks the pad keys for the given characters, digits and ".".
void PadWithForm1Test::press(const QString &keys)
{
    for (QChar c : keys) {
        // Command7 holds the keys 1 to 9 and then 0, so the index is (digit + 9) % 10: 1 gives 0,
        // 9 gives 8 and 0 gives 9. A character that is no digit has the value -1 and would land on
        // index 8, the 9 key.
        QPushButton *key = c == u'.'
                               ? m_pad->Command8
                               : m_pad->Command7[static_cast<size_t>((c.digitValue() + 9) % 10)];
        // Command8 stays hidden while nothing is picked, so pick comes before press. A failure
        // here returns from press only; the calling test is marked failed but runs on.
        QVERIFY2(key->isVisible(), qPrintable(QStringLiteral("key %1 is hidden").arg(c)));
        QTest::mouseClick(key, Qt::LeftButton);
    }
}

void PadWithForm1Test::changeRulesRunOnWhatThePadWrites_data()
{
    QTest::addColumn<bool>("isPerCent");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("keys");
    // The object name of a line edit in the main window, looked up with findChild.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prompt"); // "" when no box is due

    const QString tenthsLimit = QStringLiteral("10割までです。");
    const QString perCentLimit = QStringLiteral("100％までです。");
    QTest::newRow("a lone 0 in the amount is cleared") << false << int(AmountEntry) << "0"
                                                       << "Text1"
                                                       << ""
                                                       << "";
    // The first 1 is within ten tenths; the second makes 11 and breaks the limit.
    QTest::newRow("1 then 1 in tenths brings up the limit and empties the rate")
        << false << int(RateEntry) << "11"
        << "Text2"
        << "" << tenthsLimit;
    // The field passes through 1 and 10 without a box, and only the third key makes 101.
    QTest::newRow("101 per cent brings up the limit and empties the rate")
        << true << int(RateEntry) << "101"
        << "Text3"
        << "" << perCentLimit;
}

void PadWithForm1Test::changeRulesRunOnWhatThePadWrites()
{
    QFETCH(bool, isPerCent);
    QFETCH(int, item);
    QFETCH(QString, keys);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, prompt);

    Form1 &window = shownForm();
    QTest::mouseClick(isPerCent ? window.Option2 : window.Option1, Qt::LeftButton);
    QVERIFY(openPad());
    pick(Pick(item));
    if (!prompt.isEmpty()) {
        // Queued before the keys are clicked, because the box comes up while a click is still
        // being handled.
        m_services.answerNextBox(velkor::MbAnswerOk);
    }
    press(keys);

    QCOMPARE(window.findChild<QLineEdit *>(field)->text(), text);
    if (prompt.isEmpty()) {
        QCOMPARE(m_services.boxes.size(), 0);
    } else {
        // Emptying the field is a text change too and must not bring up a second box.
        QCOMPARE(m_services.boxes.size(), 1);
        QCOMPARE(m_services.boxes.first().prompt, prompt);
        QCOMPARE(m_services.boxes.first().style, int(velkor::MbOkExclamation));
        QCOMPARE(m_services.boxes.first().title, QStringLiteral("エラー"));
    }
    QCOMPARE(m_services.beeps, 0);
}

// Tenths through the pad: digitsAppendToTheFormattedAmount.
void PadWithForm1Test::calculateKeyRunsTheCalculation_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("rate"); // per cent
    QTest::addColumn<int>("after");    // -1: Text4 stays empty
    QTest::addColumn<int>("discount"); // -1: Text5 stays empty
    QTest::addColumn<int>("beeps");

    // 15 per cent of 990 is 148.5, which leaves 841.5, shown as 842. The discount is 990 - 842 =
    // 148; rounding 148.5 by itself would give 149, and the two results would no longer add up to
    // the amount.
    QTest::newRow("990 at 15 per cent rounds half up to 842") << "990"
                                                              << "15" << 842 << 148 << 0;
    QTest::newRow("a lone decimal point is no rate and beeps") << "995"
                                                               << "." << -1 << -1 << 1;
}

void PadWithForm1Test::calculateKeyRunsTheCalculation()
{
    QFETCH(QString, amount);
    QFETCH(QString, rate);
    QFETCH(int, after);
    QFETCH(int, discount);
    QFETCH(int, beeps);

    Form1 &window = shownForm();
    // Per cent is chosen first so that the rate keys write to Text3.
    QTest::mouseClick(window.Option2, Qt::LeftButton);
    QVERIFY(openPad());
    pick(AmountEntry);
    press(amount);
    pick(RateEntry);
    press(rate);
    QTest::mouseClick(m_pad->Command2, Qt::LeftButton);

    // The expected texts in the pinned locale, which the data rows predate.
    QCOMPARE(window.Text4->text(), after < 0 ? QString() : currency(after));
    // -1 stands for an empty field, so it must not reach currency, which would format it as an
    // amount.
    QCOMPARE(window.Text5->text(), discount < 0 ? QString() : currency(discount));
    QCOMPARE(m_services.beeps, beeps);
}

void PadWithForm1Test::keysCalculateOnceInTheActiveWindow_data()
{
    QTest::addColumn<QString>("focus"); // Command7_4, Combo1 (pad) or Text1 (main window)
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("padClicks");  // of the pad's Command2
    QTest::addColumn<int>("mainClicks"); // of the main window's Command1

    const int none = Qt::NoModifier;
    const int alt = Qt::AltModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Enter on a pad key clicks the pad's 計算")
        << "Command7_4" << int(Qt::Key_Return) << none << 1 << 0;
    QTest::newRow("Alt+K on a pad key clicks the pad's 計算, not the main window's")
        << "Command7_4" << int(Qt::Key_K) << alt << 1 << 0;
    QTest::newRow("Alt+K on the pad's selector clicks the pad's 計算")
        << "Combo1" << int(Qt::Key_K) << alt << 1 << 0;
    // Neither button is clicked, yet the test still expects one beep: the calculation runs through
    // the menu action.
    QTest::newRow("Ctrl+K in the pad is the main window's menu item, no button click")
        << "Command7_4" << int(Qt::Key_K) << ctrl << 0 << 0;
    QTest::newRow("Alt+K in the main window clicks its own 計算 while the pad is open")
        << "Text1" << int(Qt::Key_K) << alt << 0 << 1;
}

// Nothing entered: every calculation beeps once, whichever key ran it.
void PadWithForm1Test::keysCalculateOnceInTheActiveWindow()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, padClicks);
    QFETCH(int, mainClicks);

    Form1 &window = shownForm();
    QVERIFY(openPad());
    // The clicked signal comes for mouse, Enter and access key alike, so the two spies tell which
    // button ran the calculation, while the beeps count how often it ran.
    QSignalSpy padSpy(m_pad->Command2, &QAbstractButton::clicked);
    QSignalSpy mainSpy(window.Command1, &QAbstractButton::clicked);
    QWidget *target = m_pad->findChild<QWidget *>(focus);
    if (!target) {
        target = window.findChild<QWidget *>(focus);
    }
    QVERIFY(target);
    // Shortcuts and keyboard focus belong to the active window, so the key is sent only after the
    // target's window has become active. Otherwise Alt+K could reach the wrong 計算 or none.
    target->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(target->window()));
    target->setFocus(Qt::OtherFocusReason);

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(m_services.beeps, 1); // an access key animates its click
    QCOMPARE(padSpy.size(), padClicks);
    QCOMPARE(mainSpy.size(), mainClicks);
    // The retrying comparison ends at the first beep, so a second one arriving later shows only
    // after this wait.
    QTest::qWait(50); // no second calculation follows
    QCOMPARE(m_services.beeps, 1);
}

// No method is clicked here, so the 3 counts as three tenths, the choice a window starts with.
void PadWithForm1Test::digitsAppendToTheFormattedAmount()
{
    Form1 &window = shownForm();
    QVERIFY(openPad());
    pick(AmountEntry);
    press(QStringLiteral("995"));
    pick(RateEntry);
    press(QStringLiteral("3"));
    QTest::mouseClick(m_pad->Command2, Qt::LeftButton);
    // The calculation has rewritten the typed 995 as currency text.
    QCOMPARE(window.Text1->text(), currency(995));

    pick(AmountEntry);
    press(QStringLiteral("1"));
    // The key adds its character to the end of that text; the amount is neither replaced nor
    // formatted again.
    QCOMPARE(window.Text1->text(), currency(995) + u'1');
    // The clear key is the way to a new amount.
    QTest::mouseClick(m_pad->Command6, Qt::LeftButton);
    press(QStringLiteral("1000"));
    QTest::mouseClick(m_pad->Command2, Qt::LeftButton);
    // 1000 less three tenths is 700. The rate still stands from the first calculation, because the
    // clear key emptied only the field picked in the selector.
    QCOMPARE(window.Text4->text(), currency(700));
    QCOMPARE(m_services.beeps, 0);
}

void PadWithForm1Test::methodPickedInTheMainWindowReachesTheNextKey()
{
    Form1 &window = shownForm();
    QVERIFY(openPad());
    // The rate entry is picked once and not touched again, so the keys below find their field by
    // the method in force when they are clicked.
    pick(RateEntry);

    QTest::mouseClick(window.Option2, Qt::LeftButton);
    press(QStringLiteral("5"));
    QCOMPARE(window.Text3->text(), QStringLiteral("5"));
    QCOMPARE(window.Text2->text(), QString());

    QTest::mouseClick(window.Option1, Qt::LeftButton);
    press(QStringLiteral("2."));
    QCOMPARE(window.Text2->text(), QStringLiteral("2."));
    // Going back to tenths leaves the per cent text as it was.
    QCOMPARE(window.Text3->text(), QStringLiteral("5"));
}

void PadWithForm1Test::reopenedThroughTheMenuIsNewAndPlacedAgain()
{
    Form1 &window = shownForm();
    Form3 *first = openPad();
    QVERIFY(first);
    pick(RateEntry);
    QVERIFY(first->close());
    // The pad may be deleted only once the event loop runs again, so this waits for it.
    QTRY_VERIFY(m_pad.isNull());
    QVERIFY(!window.pad());

    // Moved between the two openings, so a pad placed where the first one stood would not pass.
    window.move(60, 40);
    QTRY_COMPARE(window.frameGeometry().topLeft(), QPoint(60, 40));
    Form3 *second = openPad();
    QVERIFY(second);
    // The rate picked in the first pad must not carry over to the second.
    QCOMPARE(second->Combo1->currentIndex(), -1);
    QVERIFY(!second->Command8->isVisible());
    const QRect main = window.frameGeometry();
    // QRect's right() is the last column inside the frame, hence the + 1: a frame from 60 that is
    // 400 wide ends at 459, and the pad starts at 460. The retry allows for a window manager that
    // places windows late.
    QTRY_COMPARE(second->frameGeometry().topLeft(), QPoint(main.right() + 1, main.top()));
}

// Builds the QApplication that widgets need. The moc include below is required because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(PadWithForm1Test)
#include "pad_with_form1_test.moc"
