// The entry rules as the real main window wires them: its own key handling
// (Enter, the menu shortcuts) sits in front of them, its frames and labels
// cover most of the client area, and the per-cent frame starts disabled.

#include "form1.h"
#include "main_window_fixture.h"
#include "recording_services.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>

using velkor::Form1;
using velkor::test::RecordingServices;

// Drives the window with synthetic keys, input method commits, clicks and setText(), then reads
// back the fields and the message boxes the services recorded. The fixture is set up and torn down
// around each test and each data row, so no row sees another's text or boxes.
class EntryRulesForm1Test : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typedAndCommittedText();
    void rateOverLimit_data();
    void rateOverLimit();
    void typedRateOverLimit();
    void clickAndDoubleClick();
    void rightClickPaste_data();
    void rightClickPaste();

private:
    // Only the call that makes the window uses the locale; later calls in the same test return
    // that window and ignore the argument.
    Form1 &form(const QString &localeName = QStringLiteral("ja_JP"));
    QLineEdit *field(const QString &name);
    QPoint bareClientPoint();

    velkor::test::MainWindowFixture m_fixture;
    // Refers into m_fixture, so it has to be declared after it: members are initialised in the
    // order of declaration.
    RecordingServices &m_services = m_fixture.services();
};

// Every box a test brings up is answered in advance; any other fails it.
void EntryRulesForm1Test::init()
{
    m_fixture.setUp();
}

void EntryRulesForm1Test::cleanup()
{
    m_fixture.tearDown();
}

// The window is made, in the locale asked for, the first time a test needs it.
Form1 &EntryRulesForm1Test::form(const QString &localeName)
{
    if (!m_fixture.hasWindow()) {
        // The default locale has to be in place before window() is first called, so that a
        // QLocale() built along with the window already sees it.
        QLocale::setDefault(QLocale(localeName));
        m_fixture.window().show();
    }
    return m_fixture.window();
}

QLineEdit *EntryRulesForm1Test::field(const QString &name)
{
    // Goes through form() without a locale, so a field() call that comes first in a test makes the
    // window in ja_JP.
    return form().findChild<QLineEdit *>(name);
}

// A point of the client area that no control, frame or label covers.
QPoint EntryRulesForm1Test::bareClientPoint()
{
    QWidget *client = form().centralWidget();
    // Probes a grid from (2, 2) in steps of 3 pixels, row by row, and takes the first point where
    // childAt() finds no visible child. A gap narrower than the step can be missed.
    for (int y = 2; y < client->height(); y += 3) {
        for (int x = 2; x < client->width(); x += 3) {
            if (!client->childAt(x, y)) {
                return {x, y};
            }
        }
    }
    // With no gap found this is the point (0, 0), so the caller has to check the result with
    // childAt() again.
    return {};
}

void EntryRulesForm1Test::typedAndCommittedText()
{
    QLineEdit *text1 = field("Text1");
    QLineEdit *text2 = field("Text2");

    // The letter, the point and the space are dropped one key at a time. The 0 stays because
    // digits stand before it; typed into the empty field below, a 0 is refused.
    QTest::keyClicks(text1, "1a2.3 0");
    QCOMPARE(text1->text(), "1230");
    text1->clear();
    QTest::keyClicks(text1, "0");
    QCOMPARE(text1->text(), "");

    // An input method commit arrives as one event without key presses, so it is a separate way
    // into the field. The ASCII x and the half-width katakana are dropped, the two full-width
    // digits stay.
    QInputMethodEvent commit;
    commit.setCommitString("x１ｱ２");
    QCoreApplication::sendEvent(text1, &commit);
    QCOMPARE(text1->text(), "１２");

    // The second point and the comma are refused, which leaves 2.5.
    QTest::keyClicks(text2, "2..5,");
    QCOMPARE(text2->text(), "2.5");
    // Typing over a full selection would replace the old point, yet the new one is refused because
    // the text still holds a point. The refused key must not delete the selected text either.
    text2->selectAll();
    QTest::keyClicks(text2, ".");
    QCOMPARE(text2->text(), "2.5");

    // Enter still reaches the window's own handling: it calculates, nothing
    // is filtered away.
    text1->setText("1000");
    QTest::keyClick(text2, Qt::Key_Return);
    QVERIFY(!field("Text4")->text().isEmpty());
    QVERIFY(m_services.boxes.isEmpty());
}

void EntryRulesForm1Test::rateOverLimit_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prompt"); // empty: no box

    QTest::newRow("10 tenths are allowed") << "ja_JP"
                                           << "Text2"
                                           << "10"
                                           << "";
    QTest::newRow("11 tenths bring up the message") << "ja_JP"
                                                    << "Text2"
                                                    << "11"
                                                    << "10割までです。";
    // The excess is too small for a double, which would read this text as exactly 10, so the row
    // passes only if the limit is compared in exact decimals.
    QTest::newRow("a hair over 10 tenths brings up the message") << "ja_JP"
                                                                 << "Text2"
                                                                 << "10.00000000000000001"
                                                                 << "10割までです。";
    QTest::newRow("full-width 11 tenths bring up the message") << "ja_JP"
                                                               << "Text2"
                                                               << "１１"
                                                               << "10割までです。";
    // The comma is the decimal separator in de_DE, so this text is 10.5 and over the limit of 10.
    QTest::newRow("10,5 tenths in de_DE bring up the message") << "de_DE"
                                                               << "Text2"
                                                               << "10,5"
                                                               << "10割までです。";
    QTest::newRow("100 per cent is allowed") << "ja_JP"
                                             << "Text3"
                                             << "100"
                                             << "";
    QTest::newRow("100.5 per cent brings up the message") << "ja_JP"
                                                          << "Text3"
                                                          << "100.5"
                                                          << "100％までです。";
    QTest::newRow("a text that is not a number stays") << "ja_JP"
                                                       << "Text3"
                                                       << "abc"
                                                       << "";
}

void EntryRulesForm1Test::rateOverLimit()
{
    QFETCH(QString, locale);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, prompt);

    // Has to come before field(), which would otherwise make the window in ja_JP and leave the
    // row's locale unused.
    form(locale);
    // The fetched string named field hides the method, hence this->.
    QLineEdit *edit = this->field(field);
    if (!prompt.isEmpty()) {
        // The answer is queued first because the box comes up while setText() is still running.
        m_services.answerNextBox(velkor::MbAnswerOk);
    }
    // As the pad writes it: no key filter, but the change rule.
    edit->setText(text);
    if (prompt.isEmpty()) {
        QVERIFY(m_services.boxes.isEmpty());
        QCOMPARE(edit->text(), text);
        return;
    }
    QCOMPARE(m_services.boxes.size(), 1);
    QCOMPARE(m_services.boxes.first().prompt, prompt);
    QCOMPARE(m_services.boxes.first().style, int(velkor::MbOkExclamation));
    QCOMPARE(m_services.boxes.first().title, "エラー");
    QCOMPARE(edit->text(), "");
}

void EntryRulesForm1Test::typedRateOverLimit()
{
    // Text3 starts disabled and would take no keys; choosing per cent enables it.
    form().findChild<QRadioButton *>("Option2")->click(); // per cent
    QLineEdit *text3 = field("Text3");
    QVERIFY(text3->isEnabled());
    m_services.answerNextBox(velkor::MbAnswerOk);
    // The limit is checked as the text grows: 1 and 10 pass in silence, and the next key makes
    // 101, which brings up the box and empties the field.
    QTest::keyClicks(text3, "10");
    QVERIFY(m_services.boxes.isEmpty());
    QTest::keyClicks(text3, "1");
    QCOMPARE(m_services.boxes.size(), 1);
    QCOMPARE(m_services.boxes.first().prompt, "100％までです。");
    QCOMPARE(text3->text(), "");
}

void EntryRulesForm1Test::clickAndDoubleClick()
{
    QLineEdit *text1 = field("Text1");
    QLineEdit *text4 = field("Text4");
    text1->setText("1234");
    // Starts with the cursor inside the text and nothing selected, so the full selection can only
    // come from the click.
    text1->setCursorPosition(2);
    QTest::mouseClick(text1, Qt::LeftButton);
    QCOMPARE(text1->selectedText(), "1234");

    text4->setText("￥1,234");
    QTest::mouseClick(text4, Qt::LeftButton);
    QCOMPARE(text4->selectedText(), "￥1,234");

    // The double click is sent event by event, so that a complete first click, which selects the
    // text, comes before it. Afterwards the field must be empty rather than selected.
    const QPoint pos = text1->rect().center();
    QTest::mousePress(text1, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(text1, Qt::LeftButton, {}, pos);
    QTest::mousePress(text1, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(text1, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(text1, Qt::LeftButton, {}, pos);
    QCOMPARE(text1->text(), "");
}

void EntryRulesForm1Test::rightClickPaste_data()
{
    QTest::addColumn<QString>("target"); // "client": a bare point of the client area
    QTest::addColumn<QString>("text1");
    QTest::addColumn<int>("answer"); // 0: no box expected
    QTest::addColumn<QString>("expected");

    const int ok = velkor::MbAnswerOk;
    // The clipboard text arrives with its comma, although a typed comma is refused.
    QTest::newRow("OK on the bare window pastes") << "client"
                                                  << "" << ok << "5,000";
    QTest::newRow("Cancel leaves Text1 empty") << "client"
                                               << "" << int(velkor::MbAnswerCancel) << "";
    QTest::newRow("nothing is offered while Text1 holds an amount") << "client"
                                                                    << "7" << 0 << "7";
    // From here on the rows click something other than the bare client area. Qt hands a mouse
    // press that a widget ignores on to its parent, so a click on a label or a disabled control
    // could reach the window as if it had hit the bare area; these rows require that no box
    // appears.
    QTest::newRow("the amount's label offers nothing") << "Label4"
                                                       << "" << 0 << "";
    QTest::newRow("a frame offers nothing") << "Frame1"
                                            << "" << 0 << "";
    QTest::newRow("an option button offers nothing") << "Option1"
                                                     << "" << 0 << "";
    QTest::newRow("the disabled per-cent frame offers nothing") << "Frame3"
                                                                << "" << 0 << "";
    QTest::newRow("the disabled per-cent label offers nothing") << "Label3"
                                                                << "" << 0 << "";
    QTest::newRow("the disabled per-cent field offers nothing") << "Text3"
                                                                << "" << 0 << "";
    QTest::newRow("the Calculate button offers nothing") << "Command1"
                                                         << "" << 0 << "";
    QTest::newRow("the menu bar offers nothing") << "menuBar"
                                                 << "" << 0 << "";
}

void EntryRulesForm1Test::rightClickPaste()
{
    QFETCH(QString, target);
    QFETCH(QString, text1);
    QFETCH(int, answer);
    QFETCH(QString, expected);

    Form1 &window = form();
    // Filled for every row, so that a missing box is due to the target or to Text1 and not to an
    // empty clipboard.
    m_services.clipboard = "5,000";
    if (answer != 0) {
        m_services.answerNextBox(answer);
    }
    field("Text1")->setText(text1);

    QWidget *widget = nullptr;
    QPoint pos;
    if (target == u"client") {
        widget = window.centralWidget();
        pos = bareClientPoint();
        // Catches the (0, 0) that bareClientPoint() returns when it finds no gap.
        QVERIFY(!widget->childAt(pos));
    } else if (target == u"menuBar") {
        widget = window.menuBar();
        // Near the right end of the bar, away from the menu titles that start at the left.
        pos = QPoint(widget->width() - 3, widget->height() / 2);
    } else {
        widget = window.findChild<QWidget *>(target);
        QVERIFY(widget);
        // A frame's own border, below its caption and left of its controls.
        pos =
            target.startsWith(u"Frame") ? QPoint(3, widget->height() - 3) : widget->rect().center();
    }
    QTest::mousePress(widget, Qt::RightButton, {}, pos);
    QTest::mouseRelease(widget, Qt::RightButton, {}, pos);

    if (answer == 0) {
        QVERIFY(m_services.boxes.isEmpty());
    } else {
        QCOMPARE(m_services.boxes.size(), 1);
        QCOMPARE(m_services.boxes.first().prompt, "貼り付けますか？");
        QCOMPARE(m_services.boxes.first().style, int(velkor::MbOkCancelInformation));
        QCOMPARE(m_services.boxes.first().title, "確認");
    }
    // Holds for every row: after Cancel, or when no box came up, Text1 still has the text it was
    // given.
    QCOMPARE(field("Text1")->text(), expected);
}

QTEST_MAIN(EntryRulesForm1Test)
#include "entry_rules_form1_test.moc"
