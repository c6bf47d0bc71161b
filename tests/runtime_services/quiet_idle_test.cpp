// An idle program draws nothing by itself: the caret rests after the blink
// timeout and wakes with the user, in both windows, and the default buttons
// repaint only when something happens to them.
#include "main_window_fixture.h"
#include "quiet_idle.h"

#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;
using velkor::Form1;
using velkor::Form3;
using velkor::QuietIdle;

namespace {

// Long enough for a blinking caret to change at least twice first (offscreen,
// the flash time is 1 s: a change every 500 ms).
constexpr auto kTimeout = 1200ms;
// A caret that blinks changes twice in this time.
constexpr int kStillMs = 1100;

// Counts paint events sent to one widget while it is alive. As a filter it sees each event before
// the widget does, and Qt drops the filter when the counter is destroyed, so a local counter
// covers just the rest of its scope.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        // False lets the event go on to the widget; true would swallow it and the widget would
        // stop painting.
        return false;
    }
};

// Whether the field's caret is drawn now: any pixel of its rectangle darker
// than the field's empty background.
bool isCaretDrawn(QLineEdit *field)
{
    // Widened by a pixel on each side, so a caret drawn slightly beside the reported rectangle is
    // still found.
    const QRect caret =
        field->inputMethodQuery(Qt::ImCursorRectangle).toRect().adjusted(-1, 0, 1, 0);
    // grab() makes the field paint itself, and that paint passes through event filters too. A
    // PaintCounter on the field must therefore be read before this function is called.
    const QImage image = field->grab().toImage();
    const int background = qGray(field->palette().color(QPalette::Base).rgb());
    for (int y = caret.top(); y <= caret.bottom(); ++y) {
        for (int x = caret.left(); x <= caret.right(); ++x) {
            // The widened rectangle can reach outside the image when the caret is at an edge, so
            // the bounds are checked before pixel(). The margin of 64 grey levels ignores faint
            // shading: on a white field (255) a pixel must be below 191 to count.
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < background - 64) {
                return true;
            }
        }
    }
    return false;
}

bool activate(QWidget *window)
{
    // Activation is a request that the window system answers later, hence the wait. False means
    // the window did not become active in time.
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class QuietIdleTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row, not once per function, so no row
    // inherits windows or focus from the one before.
    void init() { m_fixture.setUp(); }
    void cleanup() { m_fixture.tearDown(); }

    void readsGtkTimeout_data();
    void readsGtkTimeout();
    void readsXsettingsInteger_data();
    void readsXsettingsInteger();
    void caretRestsUntilTheUserComesBack_data();
    void caretRestsUntilTheUserComesBack();
    void defaultButtonStaysStill_data();
    void defaultButtonStaysStill();

private:
    // Waits for the caret of field to rest, then checks it stays drawn and
    // unrepainted while more than a blink goes by.
    void verifyRests(const QuietIdle &idle, QLineEdit *field);

    velkor::test::MainWindowFixture m_fixture;
};

void QuietIdleTest::readsGtkTimeout_data()
{
    // Rows hold the text of a settings file and the timeout expected from it. 0 can stand for
    // "none" because a timeout of zero is itself refused.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds"); // 0: none

    QTest::newRow("the key in [Settings]") << "[Settings]\ngtk-cursor-blink-timeout=5\n" << 5;
    QTest::newRow("blanks around key and value, CR LF lines")
        << "[Settings]\r\n  gtk-cursor-blink-timeout =  7 \r\n"
        << 7;
    QTest::newRow("the last line of the key counts")
        << "[Settings]\ngtk-cursor-blink-timeout=3\ngtk-cursor-blink-timeout=4\n"
        << 4;
    QTest::newRow("in another section it is not GTK's") << "[Other]\ngtk-cursor-blink-timeout=5\n"
                                                        << 0;
    QTest::newRow("a commented line is not a setting")
        << "[Settings]\n# gtk-cursor-blink-timeout=5\n"
        << 0;
    QTest::newRow("zero is refused, as GTK refuses it")
        << "[Settings]\ngtk-cursor-blink-timeout=0\n"
        << 0;
    QTest::newRow("a refused value leaves an earlier one")
        << "[Settings]\ngtk-cursor-blink-timeout=6\ngtk-cursor-blink-timeout=x\n"
        << 6;
    // This key is the beginning of the wanted one, so matching by prefix would wrongly yield a
    // value here.
    QTest::newRow("other keys only") << "[Settings]\ngtk-cursor-blink-time=1200\n" << 0;
    QTest::newRow("an empty file") << "" << 0;
}

void QuietIdleTest::readsGtkTimeout()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    const auto timeout = velkor::gtkBlinkTimeout(text);
    QCOMPARE(timeout.has_value(), seconds != 0);
    if (timeout) {
        QCOMPARE(timeout->count(), seconds);
    }
}

namespace {

// An _XSETTINGS_SETTINGS value as a settings daemon writes it.
struct Xsetting
{
    int type; // 0 integer, 1 string, 2 colour
    QByteArray name;
    qint32 integer = 0;
    QByteArray string = {};
};

// Builds a 12-byte header (byte order, three unused bytes, serial, count), then the settings one
// after another. With kTimeoutName alone, the count is at offset 8, the type at 12, the name
// length at 14 and the 22-byte name at 16. Two bytes of padding lead to the setting's serial at 40
// and the value at 44, 48 bytes in all. The rows that damage the data rely on these offsets.
QByteArray xsettings(const QList<Xsetting> &settings, bool isBigEndian = false)
{
    QByteArray data;
    // Appends the low bytes of value in the chosen order. 300 in four bytes is 00 00 01 2c with
    // the most significant byte first, and 2c 01 00 00 otherwise.
    const auto card = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (isBigEndian ? bytes - 1 - i : i);
            data.append(static_cast<char>((value >> shift) & 0xff));
        }
    };
    // Padding is measured from the start of the buffer. That works because the header is 12 bytes
    // and each setting ends on a multiple of four, so each one also starts aligned.
    const auto pad = [&] {
        while (data.size() % 4 != 0) {
            data.append('\0');
        }
    };
    data.append(isBigEndian ? '\1' : '\0');
    data.append(3, '\0');
    card(7, 4); // serial
    card(static_cast<quint32>(settings.size()), 4);
    for (const Xsetting &setting : settings) {
        card(static_cast<quint32>(setting.type), 1);
        data.append('\0');
        card(static_cast<quint32>(setting.name.size()), 2);
        data.append(setting.name);
        pad();
        card(3, 4); // the setting's serial
        if (setting.type == 0) {
            card(static_cast<quint32>(setting.integer), 4);
        } else if (setting.type == 1) {
            card(static_cast<quint32>(setting.string.size()), 4);
            data.append(setting.string);
            pad();
        } else {
            // A colour is four 2-byte channels, 8 bytes together, so it needs no padding.
            card(0xffff, 2);
            card(0, 2);
            card(0, 2);
            card(0xffff, 2);
        }
    }
    return data;
}

const QByteArray kTimeoutName = "Gtk/CursorBlinkTimeout";

} // namespace

void QuietIdleTest::readsXsettingsInteger_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("value"); // -1: none

    // Three value sizes to step over before the wanted setting: the string takes 12 bytes (length
    // 4, text 7, padding 1), the colour 8 and the integer 4. A wrong step would misread what
    // follows.
    const QList<Xsetting> others = {
        {1, "Net/ThemeName", 0, "Adwaita"}, {2, "Gtk/Colour"}, {0, "Net/CursorBlinkTime", 1200}};
    QTest::newRow("the integer, least significant byte first")
        << xsettings({{0, kTimeoutName, 5}}) << 5;
    QTest::newRow("the integer, most significant byte first")
        << xsettings({{0, kTimeoutName, 300}}, true) << 300;
    QTest::newRow("after a string, a colour and another integer")
        << xsettings(others + QList<Xsetting>{{0, kTimeoutName, 8}}) << 8;
    QTest::newRow("absent among others") << xsettings(others) << -1;
    QTest::newRow("published as a string is not an integer")
        << xsettings({{1, kTimeoutName, 0, "10"}}) << -1;
    QTest::newRow("a name that only starts like it")
        << xsettings({{0, "Gtk/CursorBlinkTimeoutX", 4}}) << -1;
    // Leaves 46 of 48 bytes, so the name is whole but just two bytes of the value remain.
    QByteArray cut = xsettings({{0, kTimeoutName, 5}});
    cut.chop(2);
    QTest::newRow("a value cut short") << cut << -1;
    QByteArray claimsMore = xsettings({{0, kTimeoutName, 5}});
    // Low byte of the count, as the data is least significant byte first. The one real setting
    // comes before the data runs out, so its 5 is still expected.
    claimsMore[8] = '\x09'; // nine settings
    QTest::newRow("more settings claimed than there are") << claimsMore << 5;
    QByteArray longName = xsettings({{0, kTimeoutName, 5}});
    // Low byte of the name length: 127 bytes are claimed where 32 are left.
    longName[14] = '\x7f'; // a name longer than the rest
    QTest::newRow("a name longer than the data") << longName << -1;
    QTest::newRow("an unknown byte order") << QByteArray(16, '\x02') << -1;
    QTest::newRow("no data") << QByteArray() << -1;
}

void QuietIdleTest::readsXsettingsInteger()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, value);
    const std::optional<int> found = velkor::xsettingsInteger(settings, kTimeoutName);
    // -1 stands for "nothing found", so no row may publish -1 as a real value.
    QCOMPARE(found.value_or(-1), value);
}

// A failed check returns from this function alone, so callers must test currentTestFailed() before
// going on.
void QuietIdleTest::verifyRests(const QuietIdle &idle, QLineEdit *field)
{
    // The limit is far above kTimeout, so a slow machine does not fail the test.
    QTRY_VERIFY_WITH_TIMEOUT(idle.isCaretResting(), 10000);
    QVERIFY(field->hasFocus());
    const PaintCounter paints(field);
    QTest::qWait(kStillMs);
    // Must come before isCaretDrawn(), whose grab would add a paint.
    QCOMPARE(paints.count, 0);
    QVERIFY(isCaretDrawn(field));
}

using Comeback = std::function<void(Form1 &)>;
// Lets a data row carry a function through addColumn and QFETCH.
Q_DECLARE_METATYPE(Comeback)

void QuietIdleTest::caretRestsUntilTheUserComesBack_data()
{
    QTest::addColumn<Comeback>("comeback");
    QTest::addColumn<QString>("field"); // where the caret is afterwards

    QTest::newRow("a key in the amount field")
        << Comeback([](Form1 &form) { QTest::keyClick(form.Text1, Qt::Key_5); }) << "Text1";
    QTest::newRow("a click in the amount field")
        << Comeback([](Form1 &form) { QTest::mouseClick(form.Text1, Qt::LeftButton); }) << "Text1";
    QTest::newRow("the focus moves to the rate field")
        << Comeback([](Form1 &form) { form.Text2->setFocus(Qt::TabFocusReason); }) << "Text2";
    // QVERIFY inside these lambdas leaves just the lambda; the test function checks for the
    // failure after calling it.
    QTest::newRow("the main window loses and regains activation") << Comeback([](Form1 &form) {
        QWidget other;
        other.show();
        QVERIFY(activate(&other));
        other.hide();
        QVERIFY(activate(&form));
    }) << "Text1";
    QTest::newRow("a key on the pad, then back to the main window") << Comeback([](Form1 &form) {
        Form3 *pad = form.pad();
        QVERIFY(pad);
        QVERIFY(activate(pad));
        QTest::mouseClick(pad->Command7.at(0), Qt::LeftButton);
        QVERIFY(activate(&form));
    }) << "Text1";
    QTest::newRow("a box opened over the main window and closed") << Comeback([](Form1 &form) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("エラー"),
                        QStringLiteral("10 割を超えています"), QMessageBox::Ok, &form);
        box.setWindowModality(Qt::ApplicationModal);
        // show() rather than exec(), which would block here and never reach the key press that
        // closes the box.
        box.show();
        QVERIFY(activate(&box));
        QTest::keyClick(&box, Qt::Key_Return);
        QVERIFY(!box.isVisible());
        QVERIFY(activate(&form));
    }) << "Text1";
}

void QuietIdleTest::caretRestsUntilTheUserComesBack()
{
    QFETCH(Comeback, comeback);
    QFETCH(QString, field);

    // Made first, as the program makes it: every widget is polished with it.
    const QuietIdle idle(kTimeout);
    Form1 &form = m_fixture.shownWindow();
    QVERIFY(m_fixture.openPad());
    // Comes after the pad is opened, so the main window ends up active whichever window opening
    // left in front. Without activation Text1 would not gain focus.
    QVERIFY(activate(&form));
    form.Text1->setFocus();
    // Read before the caret first rests, to be compared once the user is back.
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    QVERIFY2(flashTime >= 2, "the platform blinks no caret");

    verifyRests(idle, form.Text1);
    if (QTest::currentTestFailed()) {
        return;
    }

    comeback(form);
    if (QTest::currentTestFailed()) {
        return;
    }
    // Looked up by object name, so the names in the data rows must match those of the form's
    // fields.
    auto *caretField = form.findChild<QLineEdit *>(field);
    QVERIFY(caretField);
    QVERIFY(caretField->hasFocus());
    // Has to be reached within kTimeout of the comeback, or the caret may rest again.
    QVERIFY(!idle.isCaretResting());
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
    // It blinks again: drawn, then hidden, then drawn.
    const PaintCounter paints(caretField);
    QTRY_VERIFY(paints.count >= 2);

    // A second rest shows that waking starts the timeout anew rather than ending it for good.
    verifyRests(idle, caretField);
}

void QuietIdleTest::defaultButtonStaysStill_data()
{
    QTest::addColumn<bool>("isPad");
    QTest::newRow("the main window's 計算") << false;
    QTest::newRow("the pad's 計算") << true;
}

void QuietIdleTest::defaultButtonStaysStill()
{
    QFETCH(bool, isPad);
    const QuietIdle idle(kTimeout);
    Form1 &form = m_fixture.shownWindow();
    Form3 *pad = m_fixture.openPad();
    QVERIFY(pad);
    // The cast gives both branches a common type; Form3 and Form1 pointers do not convert to each
    // other.
    QWidget *window = isPad ? static_cast<QWidget *>(pad) : &form;
    QPushButton *button = isPad ? pad->Command2 : form.Command1;
    // Without this the test could pass on an ordinary button, which proves nothing about default
    // ones.
    QVERIFY(button->isDefault());
    QVERIFY(activate(window));
    // The repaints for the activation, and the first frame of any animation
    // a style starts on them.
    QTest::qWait(300);
    // Installed after the wait, so paints caused by activation are not counted.
    const PaintCounter paints(button);
    QTest::qWait(1000);
    QCOMPARE(paints.count, 0);
}

QTEST_MAIN(QuietIdleTest)
#include "quiet_idle_test.moc"
