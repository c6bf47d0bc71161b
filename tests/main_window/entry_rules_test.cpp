// The entry rules on the real main window: the key filters and input-method
// commits, the change rules, click and double-click, and the paste a right
// click on the bare client area offers. The window's own key handling (Enter,
// the menu shortcuts) sits in front of the rules, and its frames, labels and
// buttons cover most of the client area, so every row meets them as a user
// would.

#include "entry_rules.h"
#include "form1.h"
#include "main_window_fixture.h"
#include "recording_services.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <utility>

using velkor::Form1;
using velkor::test::RecordingServices;

namespace {

// Types text the way a keyboard delivers it: ASCII through QTest::keyClicks,
// anything else as key events carrying the character.
void type(QLineEdit *field, const QString &keys)
{
    // Characters are delivered one at a time, so the field's filter and change rules run after
    // each of them, as they would for a person typing. "1a2B3" becomes five separate deliveries.
    for (const QChar c : keys) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(field, QString(c));
        } else {
            // A line edit inserts the text a key event carries and does not look at the key code
            // for it, so an unknown key with the character as its text is enough to type kana or
            // full-width digits.
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// A double-click as the window system delivers it: press, release, press,
// double-click, release.
void doubleClickAt(QWidget *widget, QPoint pos)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
    QTest::mousePress(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    // The first press and release already make up a whole click. This last release belongs to the
    // double-click, and the field has to tell the two apart: a click's release selects the whole
    // text, this one must not.
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

// A text the test writes, with the caret after it where the user's typing
// goes on: a text the program writes shows from its start, caret there.
void setTextToTypeAfter(QLineEdit *field, const QString &text)
{
    field->setText(text);
    // Passing false moves the caret without marking the text it passes over. With a selection the
    // next key would replace the initial text, and rows such as "7.5" followed by "." would no
    // longer test a field that already holds a point.
    field->end(false);
}

// Sends finished text with no composition in the same event, since a default-constructed event has
// an empty preedit. Delivery through sendEvent is synchronous, so the caller can check the field's
// text on the next line, and the event may live on the stack.
void commit(QLineEdit *field, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
}

// A point of the widget that no child covers: a frame's bottom-left corner,
// the menu bar's right end, a control's centre.
QPoint barePoint(QWidget *widget)
{
    // QTest hands an event straight to the widget it is given, even where a child covers the
    // position. The point therefore has to be one where a real click would reach this widget
    // itself; rightClickPaste checks that with childAt.
    if (qobject_cast<QGroupBox *>(widget)) {
        return {3, widget->height() - 3};
    }
    if (qobject_cast<QMenuBar *>(widget)) {
        return {widget->width() - 3, widget->height() / 2};
    }
    return widget->rect().center();
}

// A point of the client area that no control, frame or label covers.
QPoint bareClientPoint(QWidget *client)
{
    // Searches row by row from the top left on a grid of three pixels, so a gap narrower than that
    // can be missed. childAt considers visible children, which means the window must be shown and
    // laid out before this is called.
    for (int y = 2; y < client->height(); y += 3) {
        for (int x = 2; x < client->width(); x += 3) {
            if (!client->childAt(x, y)) {
                return {x, y};
            }
        }
    }
    // With no bare point found this is (0, 0), which may well be covered. rightClickPaste checks
    // the returned point again before it clicks there.
    return {};
}

} // namespace

// Drives the real fields through key, mouse and input-method events or through setText, then reads
// back two things: the text left in the fields and the message boxes recorded by the services. A
// box opens and closes inside the call that provokes it, so its answer and any callback have to be
// set up before that call, and the results can be checked right after it.
class EntryRulesTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function, and for a function with a data
    // table around each of its rows, so one row's text, boxes and queued answers are not meant to
    // reach the next.
    void init();
    void cleanup();

    // Qt Test pairs functions by name: the one ending in _data fills a table, then its partner
    // runs once per row and reads the columns with QFETCH. The column names and types in the two
    // must agree, or the fetch fails at run time and not at compile time.
    void typedKeys_data();
    void typedKeys();
    void editingKeysPass();
    void inputMethodCommits_data();
    void inputMethodCommits();
    void compositions_data();
    void compositions();

    void amountChangeRule_data();
    void amountChangeRule();
    void rateChangeRule_data();
    void rateChangeRule();
    void rateTypedOverLimit_data();
    void rateTypedOverLimit();
    void changeWhileBoxIsOpen();
    void otherRateWhileBoxIsOpen();
    void rulesDeletedWhileBoxIsOpen();

    void clickSelectsAll_data();
    void clickSelectsAll();
    void doubleClick_data();
    void doubleClick();

    void rightClickPaste_data();
    void rightClickPaste();
    void fieldDeletedWhilePasteBoxIsOpen();
    void noPasteOfferWhileComposing();

private:
    Form1 &window();
    void makeWindow(const QString &localeName);
    QLineEdit *field(const QString &name);
    QLineEdit *enabledField(const QString &name);
    QWidget *widget(const QString &name);
    RecordingServices &services() { return m_fixture.services(); }

    // Lives as long as the test object, so it is setUp and tearDown, called from init and cleanup,
    // that separate one row from the next, not construction.
    velkor::test::MainWindowFixture m_fixture;
};

// A box nobody queued an answer for fails the test.
void EntryRulesTest::init()
{
    m_fixture.setUp();
}

void EntryRulesTest::cleanup()
{
    m_fixture.tearDown();
}

// Made and shown the first time a test needs it.
Form1 &EntryRulesTest::window()
{
    // Because the window is made on demand, a test that needs a particular locale can still set it
    // first; see makeWindow.
    return m_fixture.shownWindow();
}

// A new window reading numbers in this locale.
void EntryRulesTest::makeWindow(const QString &localeName)
{
    // Builds nothing itself: the old window goes, the locale is set, and the next call of window()
    // makes the new one. Pointers to fields of the old window are dangling from here on, so look
    // fields up afterwards.
    m_fixture.destroyWindow();
    // The default locale belongs to the whole process and applies to QLocale objects constructed
    // later, which is why it is set before the new window exists and why every row of
    // rateChangeRule names its own.
    QLocale::setDefault(QLocale(localeName));
}

QLineEdit *EntryRulesTest::field(const QString &name)
{
    // Looks the field up by type and object name and gives null when there is none.
    // fieldDeletedWhilePasteBoxIsOpen relies on that to show that the field is gone.
    return window().findChild<QLineEdit *>(name);
}

// The field with its method chosen, so that it takes keys and clicks: the
// per-cent field is disabled while tenths are chosen.
QLineEdit *EntryRulesTest::enabledField(const QString &name)
{
    if (name == u"Text3") {
        // Chooses the method the way a user does, through the option button, so the window's own
        // handling enables the field. Nothing here switches back to tenths afterwards.
        QTest::mouseClick(window().Option2, Qt::LeftButton);
    }
    QLineEdit *edit = field(name);
    // QVERIFY leaves the function with a plain return and so does not fit one that returns a
    // pointer. A disabled field gives a warning that explains the failure the caller will then run
    // into; a missing one is returned as null.
    if (edit && !edit->isEnabled()) {
        qWarning("%s is disabled", qPrintable(name));
    }
    return edit;
}

// "client": the client area itself.
QWidget *EntryRulesTest::widget(const QString &name)
{
    if (name == u"client") {
        return window().centralWidget();
    }
    if (name == u"menuBar") {
        return window().menuBar();
    }
    // Asking for QWidget makes the name alone decide, so labels, frames, buttons and fields can
    // all be targets.
    return window().findChild<QWidget *>(name);
}

void EntryRulesTest::typedKeys_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Text1 drops letters between digits") << "Text1"
                                                        << ""
                                                        << "1a2B3"
                                                        << "123";
    // Two rules meet here. The "0" is let through by the key filter but cleared at once by the
    // change rule as a lone zero, the "." is dropped by the filter, and the "5" lands in an empty
    // field.
    QTest::newRow("Text1 drops the point, so 0.5 cannot be typed") << "Text1"
                                                                   << ""
                                                                   << "0.5"
                                                                   << "5";
    QTest::newRow("Text1 drops half-width katakana") << "Text1"
                                                     << ""
                                                     << "1ｱｶ2"
                                                     << "12";
    QTest::newRow("Text2 takes 0.5") << "Text2"
                                     << ""
                                     << "0.5"
                                     << "0.5";
    // The field goes "1", "1.", "1.2", then refuses the second point and takes the 5, giving
    // "1.25". The refused key does not stop the ones after it.
    QTest::newRow("Text2 drops a second point typed later") << "Text2"
                                                            << ""
                                                            << "1.2.5"
                                                            << "1.25";
    QTest::newRow("Text2 takes hiragana") << "Text2"
                                          << ""
                                          << "あ"
                                          << "あ";
    QTest::newRow("Text3 takes 12.5") << "Text3"
                                      << ""
                                      << "12.5"
                                      << "12.5";
    // The first point was set by the program and not typed, so the filter has to judge by what the
    // field holds, not by which keys it has seen.
    QTest::newRow("Text3 drops a second point") << "Text3"
                                                << "7.5"
                                                << "."
                                                << "7.5";
}

void EntryRulesTest::typedKeys()
{
    QFETCH(QString, field);
    QFETCH(QString, initial);
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    QLineEdit *edit = enabledField(field);
    setTextToTypeAfter(edit, initial);
    type(edit, keys);
    QCOMPARE(edit->text(), expected);
    // A dropped key is dropped silently. The rates in the table also stay within their limits, so
    // no box may come from the change rule either.
    QVERIFY(services().boxes.isEmpty());
}

void EntryRulesTest::editingKeysPass()
{
    QLineEdit *text1 = window().Text1;
    QLineEdit *text2 = window().Text2;

    // 10 can be typed; deleting its 1 leaves "0", which is cleared at once.
    type(text1, "10");
    QCOMPARE(text1->text(), "10");
    // Home and Delete are not digits, yet must get past the filter. The change rule then sees the
    // remaining "0" just as if it had been typed.
    QTest::keyClick(text1, Qt::Key_Home);
    QTest::keyClick(text1, Qt::Key_Delete);
    QCOMPARE(text1->text(), "");

    type(text2, "1.5");
    QTest::keyClick(text2, Qt::Key_Backspace);
    // A trailing point is an entry in progress: the change rule neither removes it nor complains
    // about it.
    QCOMPARE(text2->text(), "1.");
    QTest::keyClick(text2, Qt::Key_Backspace);
    QCOMPARE(text2->text(), "1");

    // The filter sees the selection: a second point is refused even when it
    // would replace the first.
    text2->setText("1.5");
    text2->selectAll();
    type(text2, ".");
    QCOMPARE(text2->text(), "1.5");
    // A digit replaces the selection as usual.
    text2->selectAll();
    type(text2, "4");
    QCOMPARE(text2->text(), "4");

    // A key that carries several characters is judged one by one.
    setTextToTypeAfter(text2, "1.");
    QTest::sendKeyEvent(QTest::Click, text2, Qt::Key_unknown, QStringLiteral("5.5"),
                        Qt::NoModifier);
    // The field holds "1.", so of "5.5" the first 5 is taken, the point is refused as a second
    // one, and the last 5 is taken. Judged as a whole, the key would have given "1." or "1.5.5".
    QCOMPARE(text2->text(), "1.55");

    // Shortcuts are not filtered: Ctrl+V pastes even text the filter would
    // refuse when typed (the change rule still applies).
    QGuiApplication::clipboard()->setText("12a");
    text1->clear();
    // This paste is the line edit's own and reads the system clipboard. The paste offered by a
    // right click on the window takes its text from the recording services instead, so the two
    // tests prepare different clipboards.
    QTest::keyClick(text1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(text1->text(), "12a");
    text1->selectAll();
    QTest::keyClick(text1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), "12a");
    QVERIFY(services().boxes.isEmpty());
}

// Committed text passes the same kind of character filter as typed keys, with one addition for the
// rate fields: full-width digits and points are turned into their ASCII forms. The amount field
// keeps them as they come.
void EntryRulesTest::inputMethodCommits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("committed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a half-width digit commit reaches Text1") << "Text1"
                                                             << ""
                                                             << "123"
                                                             << "123";
    // The commit is filtered character by character and not accepted or refused as a whole: from
    // "a割b" the two letters go and the kanji is appended to the "5" already there.
    QTest::newRow("ASCII letters are dropped, kanji kept, from one commit") << "Text1"
                                                                            << "5"
                                                                            << "a割b"
                                                                            << "5割";
    QTest::newRow("a half-width rate with a point reaches Text2") << "Text2"
                                                                  << ""
                                                                  << "2.5"
                                                                  << "2.5";
    QTest::newRow("a point committed into a rate that has one is dropped") << "Text2"
                                                                           << "1.5"
                                                                           << "."
                                                                           << "1.5";
    // The points are counted within the commit as well as in the field: "1", "." and "2" are
    // taken, the second "." is dropped, and "3" follows, giving "1.23".
    QTest::newRow("the second point of one commit is dropped") << "Text3"
                                                               << ""
                                                               << "1.2.3"
                                                               << "1.23";
    // The rate fields are a few characters wide.
    QTest::newRow("a full-width rate goes into Text2 in ASCII") << "Text2"
                                                                << ""
                                                                << "２．５"
                                                                << "2.5";
    // The converted text joins what the field holds: "1" followed by "2.5" reads 12.5, which is
    // within the per-cent limit, so no box opens.
    QTest::newRow("a full-width per-cent rate goes into Text3 in ASCII") << "Text3"
                                                                         << "1"
                                                                         << "２．５"
                                                                         << "12.5";
    // The conversion is limited to characters with a numeric use: the digit becomes ASCII while
    // the kana beside it is left alone.
    QTest::newRow("kana committed into a rate stays kana") << "Text2"
                                                           << ""
                                                           << "あ１"
                                                           << "あ1";
    QTest::newRow("a full-width amount stays as committed") << "Text1"
                                                            << ""
                                                            << "９９５"
                                                            << "９９５";
}

void EntryRulesTest::inputMethodCommits()
{
    QFETCH(QString, field);
    QFETCH(QString, initial);
    QFETCH(QString, committed);
    QFETCH(QString, expected);

    QLineEdit *edit = enabledField(field);
    setTextToTypeAfter(edit, initial);
    // No composition comes before this commit, so it cannot be taken for a repeated one. The rule
    // that drops repeats is exercised in compositions().
    commit(edit, committed);
    QCOMPARE(edit->text(), expected);
}

// What an input method sends the fields, one event each: "Text1 ９/" shows
// the preedit ９ in Text1, "Text1 /９" commits ９ there, "Text2 /" clears a
// preedit. Qt's ibus plugin commits a composition itself when the focus moves
// or a click lands in the field, then ibus commits it once more into whatever
// has the focus by then.
void EntryRulesTest::compositions_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");

    // Text1 composes ９, then ９９, and commits it. The empty event in Text2 starts no composition of
    // its own, so the ９９ committed there right after is recognised as the same text arriving again
    // and dropped.
    QTest::newRow("the copy that follows the focus into another field is dropped")
        << QStringList{"Text1 ９/", "Text1 ９９/", "Text1 /９９", "Text2 /", "Text2 /９９"}
        << "９９"
        << "";
    QTest::newRow("the copy that arrives in the same field is dropped")
        << QStringList{"Text1 ９９/", "Text1 /９９", "Text1 /", "Text1 /９９"} << "９９"
        << "";
    // The preedit in Text2 is what makes the difference: text composed anew is a new entry even
    // when it equals the last commit. It reads "5" there because a rate field converts full-width
    // digits.
    QTest::newRow("the same text composed again is kept")
        << QStringList{"Text1 ５/", "Text1 /５", "Text2 ５/", "Text2 /５"} << "５"
        << "5";
    // Nothing was composed or committed earlier, so there is nothing this text could be a repeat
    // of. Dropping every commit without a preedit would lose it.
    QTest::newRow("a commit with no composition before it is kept")
        << QStringList{"Text2 /３"} << ""
        << "3";
    QTest::newRow("a commit of other text is kept")
        << QStringList{"Text1 ５/", "Text1 /５", "Text2 /３"} << "５"
        << "3";
    // Escape empties a composition; the focus change that follows commits it
    // into its field, then once more wherever the focus went.
    QTest::newRow("a cancelled composition comes back nowhere")
        << QStringList{"Text1 ９９５/", "Text1 /", "Text1 /９９５", "Text2 /９９５"} << ""
        << "";
    // Fifteen is over the limit of ten for Text2. Had the cancelled text reached the field, the
    // change rule would have opened a box, and since no answer is queued for one, the test would
    // fail.
    QTest::newRow("a cancelled rate over the limit opens no box")
        << QStringList{"Text2 １５/", "Text2 /", "Text2 /１５", "Text1 /１５"} << ""
        << "";
    // The second preedit ends the memory of the cancelled text. Without that, a user could not
    // enter the same number after pressing Escape.
    QTest::newRow("a cancelled composition typed again is kept")
        << QStringList{"Text1 ５/", "Text1 /", "Text1 ５/", "Text1 /５"} << "５"
        << "";
    QTest::newRow("other text after a cancelled composition is kept")
        << QStringList{"Text1 ５/", "Text1 /", "Text2 /３"} << ""
        << "3";
}

void EntryRulesTest::compositions()
{
    QFETCH(QStringList, events);
    QFETCH(QString, text1);
    QFETCH(QString, text2);

    for (const QString &event : events) {
        // The blank separates the field from the event, and the slash the preedit from the commit:
        // "Text1 ９/" gives the preedit "９" and an empty commit, "Text1 /９９" an empty preedit and
        // the commit "９９". Neither text may therefore contain a blank, nor the preedit a slash.
        const QStringList parts = event.split(u' ');
        const QString preedit = parts.at(1).section(u'/', 0, 0);
        QInputMethodEvent input(preedit, {});
        input.setCommitString(parts.at(1).section(u'/', 1));
        QLineEdit *edit = enabledField(parts.at(0));
        QVERIFY(edit);
        // The event goes straight to the named field, whatever has the focus. A focus change is
        // expressed by the next event naming another field.
        QCoreApplication::sendEvent(edit, &input);
    }
    QCOMPARE(window().Text1->text(), text1);
    QCOMPARE(window().Text2->text(), text2);
}

void EntryRulesTest::amountChangeRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The rule compares the text, not its value. "00" and the full-width "０" are zero as numbers
    // too, yet both stay, because a longer amount may still be on its way.
    QTest::newRow("a lone 0 is cleared") << "0"
                                         << "";
    QTest::newRow("10 stays") << "10"
                              << "10";
    QTest::newRow("00 is not exactly 0 and stays") << "00"
                                                   << "00";
    QTest::newRow("0.5 stays") << "0.5"
                               << "0.5";
    QTest::newRow("a full-width zero is not the text 0 and stays") << "０"
                                                                   << "０";
    QTest::newRow("a text that is not a number stays") << "abc"
                                                       << "abc";
}

void EntryRulesTest::amountChangeRule()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // Set by the program, the text does not pass the key filter. That is how "0.5" and "abc",
    // which could not be typed into this field, reach the change rule here.
    window().Text1->setText(text);
    QCOMPARE(window().Text1->text(), expected);

    // Typed, the lone zero never shows.
    window().Text1->clear();
    // Repeated for every row whatever its text, since it checks the same rule on the path through
    // the key filter.
    type(window().Text1, "0");
    QCOMPARE(window().Text1->text(), "");
    QVERIFY(services().boxes.isEmpty());
}

void EntryRulesTest::rateChangeRule_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isOverLimit");

    QTest::newRow("Text2 takes 0") << "ja_JP"
                                   << "Text2"
                                   << "0" << false;
    // The limits are inclusive: ten for Text2 and one hundred for Text3. Only a value above the
    // limit is refused.
    QTest::newRow("Text2 takes 10, the limit itself") << "ja_JP"
                                                      << "Text2"
                                                      << "10" << false;
    QTest::newRow("Text2 takes 10.0") << "ja_JP"
                                      << "Text2"
                                      << "10.0" << false;
    QTest::newRow("Text2 takes a full-width 10") << "ja_JP"
                                                 << "Text2"
                                                 << "１０" << false;
    QTest::newRow("Text2 refuses 10.5") << "ja_JP"
                                        << "Text2"
                                        << "10.5" << true;
    QTest::newRow("Text2 refuses 11") << "ja_JP"
                                      << "Text2"
                                      << "11" << true;
    // Neighbouring doubles near 10 lie about 1.8e-15 apart, so the tiny excess here would vanish
    // and the value would compare equal to 10. The row passes only if the comparison keeps all the
    // decimal digits.
    QTest::newRow("Text2 refuses a value just over 10 that a double would round to 10")
        << "ja_JP"
        << "Text2"
        << "10.00000000000000001" << true;
    QTest::newRow("Text2 refuses a full-width 11") << "ja_JP"
                                                   << "Text2"
                                                   << "１１" << true;
    // A text with no numeric value cannot exceed a limit, so it stays without a box. The same goes
    // for a lone point, which a user types on the way to a fraction.
    QTest::newRow("Text2 leaves a text that is not a number") << "ja_JP"
                                                              << "Text2"
                                                              << "abc" << false;
    QTest::newRow("Text2 leaves a lone point") << "ja_JP"
                                               << "Text2"
                                               << "." << false;
    QTest::newRow("Text2 refuses 10,5 in de_DE") << "de_DE"
                                                 << "Text2"
                                                 << "10,5" << true;
    QTest::newRow("Text2 refuses 10.5 in de_DE, where the point is still a decimal point")
        << "de_DE"
        << "Text2"
        << "10.5" << true;
    // In German notation the point groups thousands. Read that way "10.000" would be ten thousand
    // and bring up the box; the field reads it as a decimal point, giving exactly ten, the limit
    // itself.
    QTest::newRow("Text2 takes 10.000 in de_DE as ten, not ten thousand") << "de_DE"
                                                                          << "Text2"
                                                                          << "10.000" << false;

    QTest::newRow("Text3 takes 100, the limit itself") << "ja_JP"
                                                       << "Text3"
                                                       << "100" << false;
    // Shows that the limit belongs to the field: the same 11 is refused in Text2.
    QTest::newRow("Text3 takes 11") << "ja_JP"
                                    << "Text3"
                                    << "11" << false;
    QTest::newRow("Text3 refuses 100.5") << "ja_JP"
                                         << "Text3"
                                         << "100.5" << true;
    QTest::newRow("Text3 refuses 101") << "ja_JP"
                                       << "Text3"
                                       << "101" << true;
    QTest::newRow("Text3 refuses a value just over 100") << "ja_JP"
                                                         << "Text3"
                                                         << "100.00000000000000001" << true;
    QTest::newRow("Text3 refuses a full-width 101") << "ja_JP"
                                                    << "Text3"
                                                    << "１０１" << true;
    QTest::newRow("Text3 leaves a text that is not a number") << "ja_JP"
                                                              << "Text3"
                                                              << "abc" << false;
    QTest::newRow("Text3 leaves a lone point") << "ja_JP"
                                               << "Text3"
                                               << "." << false;
    QTest::newRow("Text3 refuses 100,5 in de_DE") << "de_DE"
                                                  << "Text3"
                                                  << "100,5" << true;
    QTest::newRow("Text3 takes 99,5 in de_DE") << "de_DE"
                                               << "Text3"
                                               << "99,5" << false;
}

void EntryRulesTest::rateChangeRule()
{
    QFETCH(QString, locale);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, isOverLimit);

    // Has to come before the field is looked up, because it destroys the window the old field
    // belonged to.
    makeWindow(locale);
    RecordingServices &services = m_fixture.services();
    // The local variable hides the member function of the same name, hence this->. The plain
    // lookup is used instead of enabledField so that Text3 stays disabled, as it is when tenths
    // are chosen.
    QLineEdit *edit = this->field(field);
    if (isOverLimit) {
        services.answerNextBox(velkor::MbAnswerOk);
    }
    // The field is still showing the refused text while the box is open.
    QString textWhileOpen;
    // Runs while the box is open, inside the setText call below, which is the one moment at which
    // the refused text can be seen before it is cleared.
    services.onMessageBox = [&](const RecordingServices::Box &) { textWhileOpen = edit->text(); };

    // The rule holds for the disabled per-cent field too: the pad writes it.
    edit->setText(text);

    if (!isOverLimit) {
        QVERIFY(services.boxes.isEmpty());
        // An accepted text is left exactly as written. The full-width "１０" stays full-width here,
        // because the conversion to ASCII belongs to input-method commits and not to the change
        // rule.
        QCOMPARE(edit->text(), text);
        return;
    }
    // Clearing the refused text is itself a change of the field, so this count also shows that the
    // clearing brings up no further box.
    QCOMPARE(services.boxes.size(), 1);
    const RecordingServices::Box box = services.boxes.first();
    QCOMPARE(box.prompt,
             field == u"Text2" ? QString("10割までです。") : QString("100％までです。"));
    QCOMPARE(box.style, int(velkor::MbOkExclamation));
    QCOMPARE(box.title, "エラー");
    QCOMPARE(textWhileOpen, text);
    // Together with the text seen during the box, this fixes the order: first the message, then
    // the clearing, so the user can still read what was refused.
    QCOMPARE(edit->text(), "");
    // The other rate field is untouched.
    QCOMPARE(this->field(field == u"Text2" ? "Text3" : "Text2")->text(), "");
}

void EntryRulesTest::rateTypedOverLimit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("refusingKey"); // index of the key that brings up the box, -1 none
    QTest::addColumn<QString>("expected");

    QTest::newRow("1 and 1 in Text2 bring up the box at the second key") << "Text2"
                                                                         << "11" << 1 << "";
    QTest::newRow("10 stays in Text2") << "Text2"
                                       << "10" << -1 << "10";
    // The keys have the indexes 0 to 3. After "10." at index 2 the value is still ten and allowed;
    // the 5 at index 3 makes it 10.5, which is refused.
    QTest::newRow("10.5 in Text2 is refused once its last digit arrives") << "Text2"
                                                                          << "10.5" << 3 << "";
    QTest::newRow("10.0 stays in Text2") << "Text2"
                                         << "10.0" << -1 << "10.0";
    QTest::newRow("1, 0, 1 in Text3 bring up the box at the third key") << "Text3"
                                                                        << "101" << 2 << "";
    QTest::newRow("100 stays in Text3") << "Text3"
                                        << "100" << -1 << "100";
}

void EntryRulesTest::rateTypedOverLimit()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(int, refusingKey);
    QFETCH(QString, expected);

    QLineEdit *edit = enabledField(field);
    RecordingServices &services = m_fixture.services();
    // Queued for all rows, including those that expect no box. Should one appear there, the count
    // in the loop reports it at the exact key.
    services.answerNextBox(velkor::MbAnswerOk);
    for (int i = 0; i < keys.size(); ++i) {
        type(edit, keys.at(i));
        // Checked after each key and not just at the end: for "101" with refusingKey 2 the
        // expected counts are 0, 0 and 1. A rule that refused too early or too late would show at
        // the wrong index.
        QCOMPARE(services.boxes.size(), refusingKey >= 0 && i >= refusingKey ? 1 : 0);
    }
    QCOMPARE(edit->text(), expected);
    if (refusingKey < 0) {
        services.clear(); // the answer queued for a box that never came
    }
}

void EntryRulesTest::changeWhileBoxIsOpen()
{
    // The box runs an event loop; changes arriving meanwhile (the same text
    // again, another text over the limit) bring up no second box, and the
    // field is empty once the box has closed.
    RecordingServices &services = m_fixture.services();
    QLineEdit *text2 = window().Text2;
    services.answerNextBox(velkor::MbAnswerOk);
    services.onMessageBox = [&](const RecordingServices::Box &) {
        // Setting a line edit to the text it already shows signals no change, so the field is
        // emptied first to make the following "11" a real one.
        text2->setText("");
        text2->setText("11");
        text2->setText("12");
    };
    text2->setText("11");
    QCOMPARE(services.boxes.size(), 1);
    // The field held "12" when the box closed, not the "11" that opened it. The clearing must
    // therefore not depend on the text still being the one that was refused.
    QCOMPARE(text2->text(), "");

    // Once closed, the next refused text brings up its own box.
    services.onMessageBox = nullptr;
    services.answerNextBox(velkor::MbAnswerOk);
    text2->setText("11");
    QCOMPARE(services.boxes.size(), 2);
    QCOMPARE(text2->text(), "");
}

void EntryRulesTest::otherRateWhileBoxIsOpen()
{
    // Each rate field has its own box: one open does not silence the other.
    RecordingServices &services = m_fixture.services();
    services.answerNextBox(velkor::MbAnswerOk);
    // Two answers are needed because the second box opens inside the first: Text3 is changed from
    // the callback while the box for Text2 is still open.
    services.answerNextBox(velkor::MbAnswerOk);
    bool isFirst = true;
    services.onMessageBox = [&](const RecordingServices::Box &) {
        // The callback runs for the second box as well. The flag limits the nested change to the
        // first.
        if (std::exchange(isFirst, false)) {
            window().Text3->setText("101");
        }
    };
    window().Text2->setText("11");
    QCOMPARE(services.boxes.size(), 2);
    // Boxes are recorded in the order they open, so the one for Text2 comes first although the one
    // for Text3, nested within it, closes earlier.
    QCOMPARE(services.boxes.at(0).prompt, "10割までです。");
    QCOMPARE(services.boxes.at(1).prompt, "100％までです。");
    QCOMPARE(window().Text2->text(), "");
    QCOMPARE(window().Text3->text(), "");
}

void EntryRulesTest::rulesDeletedWhileBoxIsOpen()
{
    // The window may go away while the box is open; nothing is touched then.
    RecordingServices &services = m_fixture.services();
    services.answerNextBox(velkor::MbAnswerOk);
    // The QPointer turns null when the object is deleted. That makes the check after the box
    // meaningful, where a plain pointer would be left dangling.
    QPointer<velkor::EntryRules> rules = window().findChild<velkor::EntryRules *>();
    QVERIFY(rules);
    services.onMessageBox = [&](const RecordingServices::Box &) { delete rules; };
    window().Text2->setText("11");
    QCOMPARE(services.boxes.size(), 1);
    QVERIFY(!rules);
    // The refused text stays because clearing it is the job of the deleted rules object. When the
    // box returns, the code that opened it has to notice that its object is gone before it uses a
    // member again.
    QCOMPARE(window().Text2->text(), "11");
}

void EntryRulesTest::clickSelectsAll_data()
{
    QTest::addColumn<QString>("field");
    // Text4 and Text5 are in the list too: a click selects a result as well, although a
    // double-click does not clear it.
    for (const char *name : {"Text1", "Text2", "Text3", "Text4", "Text5"}) {
        QTest::addRow("a click on %s selects its whole text", name) << QString(name);
    }
}

void EntryRulesTest::clickSelectsAll()
{
    QFETCH(QString, field);

    QLineEdit *edit = enabledField(field);
    // 7.25 is within the limits of both rate fields, so one text serves all five fields without
    // bringing up a box.
    edit->setText("7.25");
    edit->setCursorPosition(1);
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    QCOMPARE(edit->selectedText(), "7.25");
    QCOMPARE(edit->selectionStart(), 0);

    // The press alone, as in the middle of a drag, does not select.
    edit->setCursorPosition(1);
    QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    QVERIFY(!edit->hasSelectedText());
    QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    QCOMPARE(edit->selectedText(), "7.25");

    // The right button is the context menu's, not a click.
    edit->setCursorPosition(1);
    // A release alone is enough here, since the left button selects on its release; what is tested
    // is that the rule looks at the button.
    QTest::mouseRelease(edit, Qt::RightButton, {}, QPoint(4, edit->height() / 2));
    QVERIFY(!edit->hasSelectedText());
}

void EntryRulesTest::doubleClick_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("isCleared");

    QTest::newRow("a double-click clears Text1") << "Text1" << true;
    QTest::newRow("a double-click clears Text2") << "Text2" << true;
    QTest::newRow("a double-click clears Text3") << "Text3" << true;
    QTest::newRow("a double-click leaves Text4") << "Text4" << false;
    QTest::newRow("a double-click leaves Text5") << "Text5" << false;
}

void EntryRulesTest::doubleClick()
{
    QFETCH(QString, field);
    QFETCH(bool, isCleared);

    QLineEdit *edit = enabledField(field);
    edit->setText("7.25");
    // Created after setText, so it counts only the changes the double-click causes.
    QSignalSpy changes(edit, &QLineEdit::textChanged);
    doubleClickAt(edit, QPoint(4, edit->height() / 2));
    if (isCleared) {
        QCOMPARE(edit->text(), "");
        // Exactly one change: neither the first click nor the final release alters the text, and
        // the clearing happens once.
        QCOMPARE(changes.size(), 1);
    } else {
        // No rule of its own: the line edit's word selection stays, and the
        // release ending the double-click does not select all as a click would.
        QCOMPARE(edit->text(), "7.25");
        QCOMPARE(changes.size(), 0);
        QVERIFY(edit->hasSelectedText());
        // The selection must be shorter than the text. The first click of the sequence selects all
        // of it, so merely finding a selection would not show that the double-click's own one was
        // kept.
        QVERIFY(edit->selectedText() != edit->text());
    }
}

void EntryRulesTest::rightClickPaste_data()
{
    QTest::addColumn<QString>("target"); // "client": a bare point of the client area
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("answer"); // 0: no box expected
    QTest::addColumn<QString>("expected");

    const auto right = Qt::RightButton;
    const int ok = velkor::MbAnswerOk;
    const int cancel = velkor::MbAnswerCancel;

    QTest::newRow("OK on the bare window pastes the clipboard into the empty Text1")
        << "client" << right << ""
        << "1234" << ok << "1234";
    QTest::newRow("Cancel leaves Text1 empty") << "client" << right << ""
                                               << "1234" << cancel << "";
    QTest::newRow("clipboard text that is not a number is pasted as it is")
        << "client" << right << ""
        << "abc" << ok << "abc";
    // The paste skips the key filter, so the point and the katakana, both refused when typed into
    // Text1, arrive. The next row shows that the change rule still applies to pasted text.
    QTest::newRow("pasted text is not key-filtered") << "client" << right << ""
                                                     << "1.5ｱ" << ok << "1.5ｱ";
    QTest::newRow("a pasted lone 0 is cleared by the change rule") << "client" << right << ""
                                                                   << "0" << ok << "";
    QTest::newRow("an empty clipboard leaves Text1 empty") << "client" << right << ""
                                                           << "" << ok << "";
    // A line edit holds 32767 characters by default, so this text is one too long. The line edit
    // by itself would cut it to fit, leaving a different amount from the one copied; here nothing
    // is pasted at all.
    QTest::newRow("a clipboard text longer than Text1 holds is refused, not cut")
        << "client" << right << "" << QString(32768, u'1') << ok << "";
    QTest::newRow("the left button offers nothing") << "client" << Qt::LeftButton << ""
                                                    << "1234" << 0 << "";
    QTest::newRow("the middle button offers nothing") << "client" << Qt::MiddleButton << ""
                                                      << "1234" << 0 << "";
    QTest::newRow("nothing is offered while Text1 holds an amount") << "client" << right << "5"
                                                                    << "1234" << 0 << "5";
    // The condition is an empty text, not a blank-looking one, so a single space counts as content
    // and is not overwritten.
    QTest::newRow("nothing is offered while Text1 holds a blank") << "client" << right << " "
                                                                  << "1234" << 0 << " ";
    // A plain label does not accept a mouse press, and Qt then passes it on to the parent, here up
    // to the client area. The offer has to tell such a press from one made on the bare area
    // itself.
    QTest::newRow("a label on the window offers nothing") << "Label4" << right << ""
                                                          << "1234" << 0 << "";
    QTest::newRow("a frame offers nothing") << "Frame2" << right << ""
                                            << "1234" << 0 << "";
    QTest::newRow("a label in a frame offers nothing") << "Label2" << right << ""
                                                       << "1234" << 0 << "";
    QTest::newRow("the disabled per-cent frame offers nothing") << "Frame3" << right << ""
                                                                << "1234" << 0 << "";
    QTest::newRow("a disabled label offers nothing") << "Label3" << right << ""
                                                     << "1234" << 0 << "";
    QTest::newRow("the disabled per-cent field offers nothing") << "Text3" << right << ""
                                                                << "1234" << 0 << "";
    QTest::newRow("Text1 itself offers nothing") << "Text1" << right << ""
                                                 << "1234" << 0 << "";
    QTest::newRow("a read-only result field offers nothing") << "Text4" << right << ""
                                                             << "1234" << 0 << "";
    QTest::newRow("an option button offers nothing") << "Option1" << right << ""
                                                     << "1234" << 0 << "";
    QTest::newRow("the Calculate button offers nothing") << "Command1" << right << ""
                                                         << "1234" << 0 << "";
    QTest::newRow("the menu bar offers nothing") << "menuBar" << right << ""
                                                 << "1234" << 0 << "";
}

void EntryRulesTest::rightClickPaste()
{
    QFETCH(QString, target);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, text1);
    QFETCH(QString, clipboard);
    QFETCH(int, answer);
    QFETCH(QString, expected);

    RecordingServices &services = m_fixture.services();
    services.clipboard = clipboard;
    // Zero leaves the queue empty, so a box that should not have come fails the row even before
    // the count below is checked.
    if (answer != 0) {
        services.answerNextBox(answer);
    }
    // Set before the click, since the offer depends on what Text1 holds at the moment of the
    // press.
    window().Text1->setText(text1);
    QWidget *widget = this->widget(target);
    QVERIFY(widget);
    const QPoint pos = target == u"client" ? bareClientPoint(widget) : barePoint(widget);
    // Guards the test itself: after a layout change the chosen point might lie on a child, and the
    // row would then test a click no user could make on this widget.
    QCOMPARE(widget->childAt(pos), nullptr);

    // The box opens during the press, so the paste is already over when the release is sent.
    QTest::mousePress(widget, button, {}, pos);
    QTest::mouseRelease(widget, button, {}, pos);

    if (answer == 0) {
        QVERIFY(services.boxes.isEmpty());
    } else {
        QCOMPARE(services.boxes.size(), 1);
        QCOMPARE(services.boxes.first().prompt, "貼り付けますか？");
        QCOMPARE(services.boxes.first().style, int(velkor::MbOkCancelInformation));
        QCOMPARE(services.boxes.first().title, "確認");
    }
    QCOMPARE(window().Text1->text(), expected);
}

void EntryRulesTest::fieldDeletedWhilePasteBoxIsOpen()
{
    RecordingServices &services = m_fixture.services();
    services.clipboard = "1234";
    services.answerNextBox(velkor::MbAnswerOk);
    Form1 &form = window();
    services.onMessageBox = [&](const RecordingServices::Box &) {
        // The exchange sets the form's member to null before the field is deleted, so the form is
        // not left with a dangling pointer. The answer is OK, which means the paste goes ahead and
        // has to find out that its target is gone.
        delete std::exchange(form.Text1, nullptr);
    };
    QWidget *client = form.centralWidget();
    const QPoint pos = bareClientPoint(client);
    QTest::mousePress(client, Qt::RightButton, {}, pos);
    QCOMPARE(services.boxes.size(), 1);
    QVERIFY(!field("Text1"));
    // The press is still completed, to show that the later release also copes with the missing
    // field.
    QTest::mouseRelease(client, Qt::RightButton, {}, pos);
}

// A composition in Text1 is what the user sees there: no paste is offered
// into it, and it is committed whole.
void EntryRulesTest::noPasteOfferWhileComposing()
{
    RecordingServices &services = m_fixture.services();
    services.clipboard = "1234";
    QInputMethodEvent preedit(QStringLiteral("９９"), {});
    // Preedit text is displayed by the line edit but is not part of text(), which is still empty
    // now. A check of text() alone would take the field for empty and offer the paste.
    QCoreApplication::sendEvent(window().Text1, &preedit);

    QWidget *client = window().centralWidget();
    const QPoint pos = bareClientPoint(client);
    QTest::mousePress(client, Qt::RightButton, {}, pos);
    QTest::mouseRelease(client, Qt::RightButton, {}, pos);
    QVERIFY(services.boxes.isEmpty());

    // Its empty preedit ends the composition and its commit string puts the text in. Had anything
    // disturbed the composition in between, Text1 would not read exactly "９９".
    commit(window().Text1, QStringLiteral("９９"));
    QCOMPARE(window().Text1->text(), "９９");
}

// Creates the application object before the test object, which the widgets, the clipboard and the
// event delivery used here all need.
QTEST_MAIN(EntryRulesTest)
#include "entry_rules_test.moc"
