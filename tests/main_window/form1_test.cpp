// The main window on real widgets: layout, keyboard, calculation, method and
// rounding clicks, start-up, closing and the menus. Message boxes and beeps go
// to the recording double; the settings live in a temporary file.

#include "application.h"
#include "form1.h"
#include "form3.h"
#include "help_viewer.h"
#include "main_window_fixture.h"
#include "recording_services.h"
#include "rounding.h"
#include "settings_store.h"
#include "shutdown_signals.h"
#include "stored_text.h"
#include "twips_font.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <variant>

using velkor::Form1;
using velkor::SettingsStore;
using velkor::ShutdownSignals;
using velkor::test::RecordingServices;

namespace {

// Handed to storedText() as its fallback, so a key that is missing from the file can be told from
// one stored with an empty text. The restore tables use the same marker for "do not store this
// key", which lets a row's input double as the expected text afterwards.
const QString kAbsent = QStringLiteral("<absent>");

// Tries the widget classes in turn, since each keeps its visible text under a different getter.
// Push buttons and radio buttons both match QAbstractButton. For a line edit the result is its
// current content, so it equals the designed caption only until something is typed. Other classes
// give an empty string.
QString labelOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        return label->text();
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        return button->text();
    }
    if (const auto *frame = qobject_cast<const QGroupBox *>(widget)) {
        return frame->title();
    }
    if (const auto *field = qobject_cast<const QLineEdit *>(widget)) {
        return field->text();
    }
    return {};
}

// screen / 2 - frame / 2 in twips, a half rounding to even as the stored
// texts are decoded.
int centredEdgeTwips(int screenTwips, int frameTwips)
{
    // One half as an exact decimal, 5 / 10, so that an odd number of twips keeps its .5 until the
    // final rounding. Integer division would lose it too early. For a screen of 19200 and a frame
    // of 4815: 9600 - 2407.5 = 7192.5, which rounds to the even 7192.
    const velkor::ExactDecimal half = velkor::ExactDecimal::fromInteger(5).dividedByPowerOfTen(1);
    return velkor::roundHalfEvenToInt32(velkor::ExactDecimal::fromInteger(screenTwips) * half -
                                        velkor::ExactDecimal::fromInteger(frameTwips) * half)
        .value();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot it is named after, which then runs once per row. init() and
// cleanup() surround each of those runs, so a row cannot count on what an earlier row did to the
// window.
class Form1Test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyTableRowIsBuiltAndBound();
    void controls_data();
    void controls();
    void windowIsFixedWithMenuBarAndIcon();
    void captionsFitTheirBoxes_data();
    void captionsFitTheirBoxes();
    void menus();
    void nothingIsBuiltBeforeItIsAskedFor();

    void tabStopsOncePerControlAndGroup_data();
    void tabStopsOncePerControlAndGroup();
    void enterClicksCalculateOnce_data();
    void enterClicksCalculateOnce();
    void enterWithControlDoesNotCalculate();
    void accessKeyKClicksCalculate();

    void calculation_data();
    void calculation();
    void badInputBeepsAndKeepsTheResults_data();
    void badInputBeepsAndKeepsTheResults();
    void calculatingAgainReadsTheCurrencyAmount_data();
    void calculatingAgainReadsTheCurrencyAmount();
    void writtenFiguresShowTheirStart_data();
    void writtenFiguresShowTheirStart();
    void typedFiguresShowTheirStartWithoutTheFocus_data();
    void typedFiguresShowTheirStartWithoutTheFocus();
    void caretComesBackWithTheWindow();

    void methodClicks_data();
    void methodClicks();
    void roundingClicksAreStoredAtOnce();

    void restoreChoices_data();
    void restoreChoices();
    void restorePosition_data();
    void restorePosition();

    void closingSavesThePosition_data();
    void closingSavesThePosition();
    void signalDuringAMessageBoxClosesSafely_data();
    void signalDuringAMessageBoxClosesSafely();

    void shortcutsWorkFromEveryControl_data();
    void shortcutsWorkFromEveryControl();
    void aboutBox();
    void helpMissingGivesAMessage();
    void helpWindowOpensOnceAndClosesWithTheWindow();
    void padOpensOnceAndComesForward();

private:
    Form1 &form();
    Form1 &shownForm();
    QString stored(const QString &key) const;
    void store(const QString &key, const QString &text);
    template <typename T> T *control(const QString &name);
    void calculate(const QString &amount, bool isPerCent, const QString &rate, bool isTruncate);
    // Not const, because it asks form() for the window to measure its frame.
    QPoint centred();

    QTemporaryDir m_dataHome; // no help document unless a test puts one there
    // Must stay declared before m_services: members are initialised in declaration order, and the
    // reference below is taken from this object.
    velkor::test::MainWindowFixture m_fixture;
    RecordingServices &m_services = m_fixture.services();
    // The application font before the first test. captionsFitTheirBoxes() replaces the font for
    // the whole process, and cleanup() puts this one back.
    QFont m_savedFont;
};

void Form1Test::initTestCase()
{
    QVERIFY(m_dataHome.isValid());
    // On platforms that follow the XDG folders, both variables point at the empty temporary
    // folder, so a help document installed on the machine cannot be found. The tests that expect
    // the "not found" message depend on that.
    qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
    qputenv("XDG_DATA_DIRS", m_dataHome.path().toUtf8());
    m_savedFont = QApplication::font();
}

// The window centres on the screen the platform has; a box nobody queued an
// answer for fails the test.
void Form1Test::init()
{
    m_fixture.setUp(QStringLiteral("ja_JP"));
}

// Runs after a failed or skipped row too, so a font set by one row cannot reach the next. The
// window is torn down first, which spares it a pointless font change.
void Form1Test::cleanup()
{
    m_fixture.tearDown();
    QApplication::setFont(m_savedFont);
}

Form1 &Form1Test::form()
{
    return m_fixture.window();
}

// Shows the window and waits until it is active, because focus and key tests need an active
// window. A timeout gives only a warning here: QVERIFY contains a bare return, which does not
// compile in a function that returns a reference. The test's own focus checks then decide.
Form1 &Form1Test::shownForm()
{
    Form1 &window = form();
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        qWarning("the main window did not become active");
    }
    return window;
}

QString Form1Test::stored(const QString &key) const
{
    // A second store on the same file: what any later reader would see.
    return velkor::test::storedText(m_fixture.storeFilePath(), key, kAbsent);
}

// Writes to the store the window will read at start-up, so a test has to call it before form() or
// shownForm(). The QVERIFY marks the test as failed but returns only from this helper, not from
// the test that called it.
void Form1Test::store(const QString &key, const QString &text)
{
    QVERIFY(velkor::SettingsTesting::save(m_fixture.store(), key, text));
}

// Searches the whole tree below the window by object name. The result is null when no object has
// that name or when the one that has it is not a T, so tests that take names from a table check
// the pointer or rely on names known to exist.
template <typename T> T *Form1Test::control(const QString &name)
{
    return form().findChild<T *>(name);
}

// Through the widgets, as a user would: keys into the fields, clicks on the
// option buttons and the Calculate button.
void Form1Test::calculate(const QString &amount, bool isPerCent, const QString &rate,
                          bool isTruncate)
{
    Form1 &window = form();
    // The option clicks come first because the method decides which rate field is enabled: Text3
    // accepts input only after Option2 has been picked. The amount and the rate are cleared before
    // typing, since an earlier calculation leaves the amount in currency form and new keys would
    // be added to it.
    QTest::mouseClick(isPerCent ? window.Option2 : window.Option1, Qt::LeftButton);
    QTest::mouseClick(isTruncate ? window.Option4 : window.Option3, Qt::LeftButton);
    window.Text1->clear();
    QTest::keyClicks(window.Text1, amount);
    QLineEdit *rateField = isPerCent ? window.Text3 : window.Text2;
    rateField->clear();
    QTest::keyClicks(rateField, rate);
    QTest::mouseClick(window.Command1, Qt::LeftButton);
}

// The first-run position: the centred edges in twips, then 15 twips to the
// pixel.
QPoint Form1Test::centred()
{
    // The screen size comes from the recording services in twips, while the frame is measured in
    // pixels and multiplied by 15. A frame 321 pixels wide is 4815 twips; on a screen of 19200
    // twips the left edge is 7192 twips, which is 479 pixels and a fraction.
    const QSize screen = m_services.screenTwips;
    const QSize frame = form().frameGeometry().size() * 15;
    const int left = centredEdgeTwips(screen.width(), frame.width());
    const int top = centredEdgeTwips(screen.height(), frame.height());
    return QPoint(velkor::positionTwipsToPixels(left), velkor::positionTwipsToPixels(top));
}

// Every row of the window's table becomes one control: found by its name,
// bound to its member, inside its container, showing its caption.
void Form1Test::everyTableRowIsBuiltAndBound()
{
    Form1 &window = form();
    for (const velkor::Form1Control &row : Form1::controlTable()) {
        const QString name = QString::fromLatin1(row.name);
        auto *widget = control<QWidget>(name);
        QVERIFY2(widget, row.name);
        // The row holds a pointer to a member whose type differs from control to control, so
        // std::visit instantiates the comparison for the type at hand. A mismatch returns from the
        // lambda only, but it is still recorded as a failure of this test.
        std::visit([&](auto member) { QCOMPARE(window.*member, widget); }, row.member);
        // A row without a container belongs directly to the central widget. The others name the
        // window member that holds their frame.
        QWidget *container = row.container ? window.*row.container : window.centralWidget();
        QCOMPARE(widget->parentWidget(), container);
        QCOMPARE(labelOf(widget), QString::fromUtf16(row.caption));
        // geometry() is given in the parent's coordinates, so it can be compared with the
        // container's own rect() without mapping. A control that sticks out by a single pixel
        // fails here.
        QVERIFY2(container->rect().contains(widget->geometry()), row.name);
    }
    // And nothing else: a control built outside the table would be missed by
    // the accessible names and the tab order.
    QStringList built;
    // The search is recursive, so controls inside the frames are listed as well. An extra widget
    // without a name adds an empty string and makes the lists differ. Both lists are sorted below
    // because the order of the search need not be the order of the table.
    for (const QWidget *widget : window.centralWidget()->findChildren<QWidget *>()) {
        built << widget->objectName();
    }
    QStringList designed;
    for (const velkor::Form1Control &row : Form1::controlTable()) {
        designed << QString::fromLatin1(row.name);
    }
    built.sort();
    designed.sort();
    QCOMPARE(built, designed);
}

void Form1Test::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isEnabled");
    QTest::addColumn<bool>("isReadOnly");
    QTest::addColumn<QColor>("textColour");

    // An invalid colour means that the row makes no claim about the text colour; controls() tests
    // isValid() before comparing. In the same way isReadOnly is looked at only for line edits, so
    // for frames, labels and the button its false is just a filler.
    const QColor none;
    const QColor olive(128, 128, 0);
    QTest::newRow("Text1 is the editable amount field") << "Text1" << true << false << none;
    QTest::newRow("Text2 the olive tenths rate") << "Text2" << true << false << olive;
    QTest::newRow("Text3 the olive per-cent rate starts disabled")
        << "Text3" << false << false << olive;
    QTest::newRow("Text4 is the read-only blue result field")
        << "Text4" << true << true << QColor(0, 0, 255);
    QTest::newRow("Text5 is the read-only red discount field")
        << "Text5" << true << true << QColor(255, 0, 0);
    QTest::newRow("Frame2 the tenths frame") << "Frame2" << true << false << none;
    QTest::newRow("Frame3 the per-cent frame starts disabled")
        << "Frame3" << false << false << none;
    QTest::newRow("Label2 tenths off") << "Label2" << true << false << none;
    QTest::newRow("Label3 per cent off starts disabled") << "Label3" << false << false << none;
    QTest::newRow("Label4 names the amount, left-aligned") << "Label4" << true << false << none;
    QTest::newRow("Command1 the Calculate button") << "Command1" << true << false << none;
}

// The designed initial state of each control.
void Form1Test::controls()
{
    QFETCH(QString, name);
    QFETCH(bool, isEnabled);
    QFETCH(bool, isReadOnly);
    QFETCH(QColor, textColour);

    auto *widget = control<QWidget>(name);
    QVERIFY(widget);
    QCOMPARE(widget->isEnabled(), isEnabled);
    if (auto *field = qobject_cast<QLineEdit *>(widget)) {
        QCOMPARE(field->isReadOnly(), isReadOnly);
        if (textColour.isValid()) {
            // Both groups are compared because a palette keeps them apart: a colour set for the
            // active group alone would change as soon as another window, such as the pad, is in
            // front.
            QCOMPARE(field->palette().color(QPalette::Active, QPalette::Text), textColour);
            QCOMPARE(field->palette().color(QPalette::Inactive, QPalette::Text), textColour);
        }
    }
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        QVERIFY(label->alignment() & Qt::AlignLeft);
    }
}

void Form1Test::windowIsFixedWithMenuBarAndIcon()
{
    Form1 &window = shownForm();
    QCOMPARE(window.windowTitle(), QStringLiteral("Velkor"));
    // It shows the application's icon: none of its own to decode and send again.
    QVERIFY(!window.testAttribute(Qt::WA_SetWindowIcon));

    // The expected size is worked out from the design size in twips and the current application
    // font, not written down in pixels, so the test holds for whatever font the platform has.
    const QSize client =
        velkor::twipsScaleForFont(QApplication::font()).toPixels(velkor::kForm1ClientTwips);
    QCOMPARE(window.centralWidget()->size(), client);
    // The design size covers the client area only, so the menu bar's height is added on top of it.
    // With the minimum and the maximum both equal to the current size, the user cannot resize the
    // window.
    QCOMPARE(window.size(), QSize(client.width(), client.height() + window.menuBar()->height()));
    QCOMPARE(window.minimumSize(), window.size());
    QCOMPARE(window.maximumSize(), window.size());

    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);

    QCOMPARE(QApplication::focusWidget(), window.Text1);
    QVERIFY(window.Option1->isChecked());
    QVERIFY(window.Option3->isChecked());
}

void Form1Test::captionsFitTheirBoxes_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");

    // An empty family leaves the application font alone, and the point size of that row is not
    // used.
    QTest::newRow("the platform's default font") << QString() << 0;
    QTest::newRow("Noto Sans CJK JP at 9 points, whose lines are tall")
        << QStringLiteral("Noto Sans CJK JP") << 9;
    QTest::newRow("Noto Sans CJK JP at 11 points") << QStringLiteral("Noto Sans CJK JP") << 11;
    QTest::newRow("DejaVu Sans at 14 points") << QStringLiteral("DejaVu Sans") << 14;
}

// Nothing may be clipped: each caption's width, and the ink of each caption
// and of the texts the fields show, fit the box the layout gives them. (The
// styles' preferred heights are more generous than the design's boxes with
// fonts whose lines are tall, so they are not the measure.)
void Form1Test::captionsFitTheirBoxes()
{
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    if (!family.isEmpty()) {
        QFont font(family, pointSize);
        // Asking for a font that is not installed gives a substitute without any error. QFontInfo
        // tells which family was really chosen, and the row is skipped if it is a different one,
        // since its result would say nothing about the font it names.
        if (QFontInfo(font).family() != family) {
            QSKIP("font not installed");
        }
        // Set before the window is asked for, so that its size and its control boxes are worked
        // out with this font from the beginning.
        QApplication::setFont(font);
    }

    Form1 &window = shownForm();
    QStringList clipped;
    // Collects the problems instead of stopping at the first one, so a single run lists every box
    // that is too small. An exact fit passes: 40 needed in 40 is fine, 41 in 40 is reported.
    const auto report = [&clipped](const QWidget *widget, const QString &what, int needed,
                                   int has) {
        if (needed > has) {
            clipped << QStringLiteral("%1 %2 needs %3, has %4")
                           .arg(widget->objectName(), what)
                           .arg(needed)
                           .arg(has);
        }
    };
    const QList<QWidget *> widgets = window.centralWidget()->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        const QFontMetrics metrics = widget->fontMetrics();
        if (qobject_cast<QGroupBox *>(widget)) {
            // The caption sits on the border line, above the controls inside.
            const QString caption = labelOf(widget);
            // The tight rectangle is measured from the baseline, with y growing downwards, so
            // adding the ascent gives the depth of the lowest ink below the top of the line. With
            // an ascent of 12 and a bottom of 2 the ink ends at 14, and the topmost child must not
            // start above that.
            const int inkBottom = metrics.ascent() + metrics.tightBoundingRect(caption).bottom();
            report(widget, QStringLiteral("caption depth"), inkBottom,
                   widget->childrenRect().top());
            // Ten pixels are added to the text's own width, because the title does not begin right
            // at the edge of the frame.
            report(widget, QStringLiteral("caption width"), metrics.horizontalAdvance(caption) + 10,
                   widget->width());
        } else if (qobject_cast<QLineEdit *>(widget)) {
            // The style draws its frame above and below the text, so it is taken off twice: a
            // field 20 pixels high with a frame of 2 leaves 16 for the ink.
            const int frame = widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
            // A fixed sample with currency signs, digits and separators stands for what the fields
            // may show; most of them are still empty when this test measures them.
            const QString sample = QStringLiteral("￥$€0123456789,.");
            report(widget, QStringLiteral("text ink height"),
                   metrics.tightBoundingRect(sample).height(), widget->height() - 2 * frame);
        } else {
            const QString caption = labelOf(widget);
            // The size hint is used for the width instead of the bare text, because for option
            // buttons and the push button it also counts the indicator and the padding around the
            // caption.
            report(widget, QStringLiteral("caption width"), widget->sizeHint().width(),
                   widget->width());
            report(widget, QStringLiteral("caption ink height"),
                   metrics.tightBoundingRect(caption).height(), widget->height());
        }
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(QStringLiteral("font %1 %2px: %3")
                                               .arg(QFontInfo(QApplication::font()).family())
                                               .arg(QFontInfo(QApplication::font()).pixelSize())
                                               .arg(clipped.join(QStringLiteral("; ")))));
}

// The menu bar as its table has it: each item under the top menu above it,
// in order, with its caption and shortcut; "-" a separator.
void Form1Test::menus()
{
    Form1 &window = form();
    QMenu *topMenu = nullptr;
    // Starts at -1 because it is increased before the comparison, so the first top menu is
    // expected at position 0. After the loop topIndex + 1 is therefore the number of top menus.
    qsizetype topIndex = -1;
    qsizetype itemIndex = 0;
    for (const velkor::Form1MenuEntry &entry : Form1::menuTable()) {
        const QString caption = QString::fromUtf16(entry.caption);
        // The table is flat, and the kind of member tells the rows apart: a QMenu member opens a
        // new top menu, and the other rows are items of the menu opened last.
        if (std::holds_alternative<QMenu * Form1::*>(entry.member)) {
            if (topMenu) {
                // Before moving on, the finished menu must hold exactly as many actions as rows
                // were counted for it. This catches an action that was added outside the table.
                // The last menu has no successor, so the same check is repeated after the loop.
                QCOMPARE(topMenu->actions().size(), itemIndex);
            }
            topMenu = control<QMenu>(QString::fromLatin1(entry.name));
            QVERIFY2(topMenu, entry.name);
            QCOMPARE(topMenu->title(), caption);
            QCOMPARE(window.menuBar()->actions().indexOf(topMenu->menuAction()), ++topIndex);
            itemIndex = 0;
            continue;
        }
        // An item row that comes before the first top menu would have nowhere to go.
        QVERIFY(topMenu);
        const QList<QAction *> actions = topMenu->actions();
        QVERIFY2(itemIndex < actions.size(), entry.name);
        QAction *action = actions.at(itemIndex++);
        QCOMPARE(action->objectName(), QString::fromLatin1(entry.name));
        // The separator flag is compared for each item in both directions: "-" must give a
        // separator, and any other caption must not.
        QCOMPARE(action->isSeparator(), caption == u"-");
        if (!action->isSeparator()) {
            QCOMPARE(action->text(), caption);
        }
        // Key_unknown in the table stands for "no shortcut". It is turned into an empty sequence
        // first, because a QKeySequence built from that key would not equal the empty one an
        // action has by default.
        const QKeySequence shortcut =
            entry.shortcut.key() == Qt::Key_unknown ? QKeySequence() : QKeySequence(entry.shortcut);
        QCOMPARE(action->shortcut(), shortcut);
    }
    QVERIFY(topMenu);
    QCOMPARE(topMenu->actions().size(), itemIndex);
    QCOMPARE(window.menuBar()->actions().size(), topIndex + 1);
}

void Form1Test::nothingIsBuiltBeforeItIsAskedFor()
{
    Form1 &window = shownForm();
    QVERIFY(!window.pad());
    QVERIFY(!window.helpViewer());
    QVERIFY(window.findChildren<velkor::Form3 *>().isEmpty());
    // Top-level widgets other than the menus' popups: the window alone.
    QStringList windows;
    // The popup menus are top-level widgets too and exist from the start, so they are left out.
    // Any other window built early, even a hidden one, would show up in the list by its name.
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (!qobject_cast<const QMenu *>(widget)) {
            windows << widget->objectName();
        }
    }
    QCOMPARE(windows, QStringList{QStringLiteral("Form1")});
    // Start-up reads the choices but writes nothing.
    QCOMPARE(stored(QStringLiteral("Henhou")), kAbsent);
    QCOMPARE(stored(QStringLiteral("Shosho")), kAbsent);
}

void Form1Test::tabStopsOncePerControlAndGroup_data()
{
    QTest::addColumn<bool>("isPerCent");
    QTest::addColumn<bool>("isTruncate");
    QTest::addColumn<QStringList>("forward");

    // The walk starts in Text1, so each list begins with the stop after it and ends with Text1
    // again. Seven presses make one full round, which also shows that nothing outside the list
    // takes the focus in between.
    QTest::newRow("tenths: the per-cent field is skipped, each option pair is one stop")
        << false << false
        << QStringList{"Option1", "Text2", "Option3", "Text4", "Text5", "Command1", "Text1"};
    QTest::newRow("per cent and truncate: the stops are the selected buttons")
        << true << true
        << QStringList{"Option2", "Text3", "Option4", "Text4", "Text5", "Command1", "Text1"};
}

void Form1Test::tabStopsOncePerControlAndGroup()
{
    QFETCH(bool, isPerCent);
    QFETCH(bool, isTruncate);
    QFETCH(QStringList, forward);

    Form1 &window = shownForm();
    if (isPerCent) {
        QTest::mouseClick(window.Option2, Qt::LeftButton);
    }
    if (isTruncate) {
        QTest::mouseClick(window.Option4, Qt::LeftButton);
    }
    // The clicks above can move the focus to an option button, so the starting point is set
    // explicitly.
    window.Text1->setFocus();

    QStringList visited;
    for (qsizetype i = 0; i < forward.size(); ++i) {
        // Each key goes to whichever widget has the focus at that moment, as real keys would, so
        // one wrong stop shifts the names that follow it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, forward);

    QStringList backward;
    for (qsizetype i = 0; i < forward.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward << QApplication::focusWidget()->objectName();
    }
    QStringList expectedBack = forward;
    // Derives the way back from the way forward. Reversed, the list starts with Text1, where the
    // focus already is; that entry is dropped and put at the end instead. For the tenths row this
    // gives Command1, Text5, Text4, Option3, Text2, Option1, Text1.
    std::reverse(expectedBack.begin(), expectedBack.end());
    expectedBack.removeFirst();
    expectedBack << QStringLiteral("Text1");
    QCOMPARE(backward, expectedBack);
}

void Form1Test::enterClicksCalculateOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isPerCent");
    QTest::addColumn<int>("key");

    const struct
    {
        const char *name;
        // True for Option2 and Text3 only. Text3 is disabled while tenths is selected and could
        // not take the focus, and Option2 is tested as the selected button of its pair.
        bool isPerCent;
    } controls[] = {{"Text1", false}, {"Option1", false}, {"Option2", true},  {"Text2", false},
                    {"Text3", true},  {"Option3", false}, {"Option4", false}, {"Text4", false},
                    {"Text5", false}, {"Command1", false}};
    for (const auto &c : controls) {
        QTest::addRow("Return in %s", c.name) << c.name << c.isPerCent << int(Qt::Key_Return);
        QTest::addRow("keypad Enter in %s", c.name) << c.name << c.isPerCent << int(Qt::Key_Enter);
    }
}

// With empty fields every calculation beeps once, so the beeps count them.
void Form1Test::enterClicksCalculateOnce()
{
    QFETCH(QString, name);
    QFETCH(bool, isPerCent);
    QFETCH(int, key);

    Form1 &window = shownForm();
    if (isPerCent) {
        QTest::mouseClick(window.Option2, Qt::LeftButton);
    }
    auto *widget = control<QWidget>(name);
    widget->setFocus();
    // Makes sure the control really took the focus. Otherwise a key sent to a disabled or
    // unreachable control might pass or fail for the wrong reason.
    QCOMPARE(QApplication::focusWidget(), widget);
    QSignalSpy clicks(window.Command1, &QAbstractButton::clicked);

    // The Enter key of a real keypad arrives with the keypad modifier set, so the simulated one
    // carries it too. A handler that accepted the key only without modifiers would fail these
    // rows.
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(widget, Qt::Key(key), modifiers);
    // Two counts with different meanings: the spy shows that the button itself was clicked once,
    // and the beep shows that this click ran one calculation. A key handled both by the field and
    // by the window would give two.
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(m_services.beeps, 1);
    // The key went nowhere else: an option button keeps its state.
    QCOMPARE(window.Option1->isChecked(), !isPerCent);
}

void Form1Test::enterWithControlDoesNotCalculate()
{
    Form1 &window = shownForm();
    QTest::keyClick(window.Text1, Qt::Key_Return, Qt::ControlModifier);
    // The fields are empty, so a calculation would have beeped. No beep means that none ran.
    QCOMPARE(m_services.beeps, 0);
}

void Form1Test::accessKeyKClicksCalculate()
{
    Form1 &window = shownForm();
    QSignalSpy clicks(window.Command1, &QAbstractButton::clicked);
    QTest::keyClick(window.Text1, Qt::Key_K, Qt::AltModifier);
    QTRY_COMPARE(clicks.size(), 1); // an access key animates the click
    QCOMPARE(m_services.beeps, 1);
}

void Form1Test::calculation_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("isPerCent");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("isTruncate");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text4");
    QTest::addColumn<QString>("text5");

    const QString ja = QStringLiteral("ja_JP");
    // 995 * (1 - 0.3) = 696.5, rounded to 697. The discount is what remains of the amount, 995 -
    // 697 = 298, and is not rounded separately. The next row truncates the same 696.5 to 696, and
    // so the discount grows to 299.
    QTest::newRow("995 at 3 tenths is 696.5 and rounds half up to 697, 298 off")
        << ja << "995" << false << "3" << false << "￥995"
        << "￥697"
        << "￥298";
    QTest::newRow("995 at 3 tenths truncates to 696, 299 off")
        << ja << "995" << false << "3" << true << "￥995"
        << "￥696"
        << "￥299";
    QTest::newRow("990 at 15 per cent is 841.5 and rounds half up to 842")
        << ja << "990" << true << "15" << false << "￥990"
        << "￥842"
        << "￥148";
    QTest::newRow("990 at 15 per cent truncates to 841")
        << ja << "990" << true << "15" << true << "￥990"
        << "￥841"
        << "￥149";
    QTest::newRow("7 at 50 per cent is exactly 3.5 and rounds half up to 4")
        << ja << "7" << true << "50" << false << "￥7"
        << "￥4"
        << "￥3";
    // The upper end of the tenths scale: 10 tenths off is the whole price, so the result is 0 and
    // the discount equals the amount. The row with 100 per cent does the same for the other scale.
    QTest::newRow("10 at 10 tenths leaves nothing to pay")
        << ja << "10" << false << "10" << false << "￥10"
        << "￥0"
        << "￥10";
    QTest::newRow("1000 at 2.5 tenths is 750")
        << ja << "1000" << false << "2.5" << false << "￥1,000"
        << "￥750"
        << "￥250";
    QTest::newRow("100 at 100 per cent is free") << ja << "100" << true << "100" << false << "￥100"
                                                 << "￥0"
                                                 << "￥100";
    // The result is rounded to whole units in currencies with cents as well: 696.5 becomes
    // $697.00, not $696.50. The locale changes only how the figures are written.
    QTest::newRow("995 at 3 tenths in dollars") << "en_US"
                                                << "995" << false << "3" << false << "$995.00"
                                                << "$697.00"
                                                << "$298.00";
    QTest::newRow("995 at 3 tenths in euros") << "de_DE"
                                              << "995" << false << "3" << false << "995,00\u00a0€"
                                              << "697,00\u00a0€"
                                              << "298,00\u00a0€";
    // The rate is typed with a decimal point although German writes a comma, and the point must
    // not be taken for a grouping mark: 2.5 tenths of 1000 is 250, while 25 tenths would be more
    // than the whole price.
    QTest::newRow("a rate of 2.5 tenths reads the point in German too")
        << "de_DE"
        << "1000" << false << "2.5" << false << "1.000,00\u00a0€"
        << "750,00\u00a0€"
        << "250,00\u00a0€";
}

void Form1Test::calculation()
{
    QFETCH(QString, locale);
    QFETCH(QString, amount);
    QFETCH(bool, isPerCent);
    QFETCH(QString, rate);
    QFETCH(bool, isTruncate);
    QFETCH(QString, text1);
    QFETCH(QString, text4);
    QFETCH(QString, text5);

    // Set before the window is asked for, so that everything it reads or writes from then on uses
    // the row's currency and separators.
    QLocale::setDefault(QLocale(locale));
    Form1 &window = shownForm();
    // The other method's field holds something that is no rate at all; it
    // must not be read.
    (isPerCent ? window.Text2 : window.Text3)->setText(QStringLiteral("1.2.3"));

    calculate(amount, isPerCent, rate, isTruncate);
    // No beep means that the input was accepted. Checking this first keeps a refused input from
    // being reported as a mere difference in the texts.
    QCOMPARE(m_services.beeps, 0);
    QCOMPARE(window.Text1->text(), text1);
    QCOMPARE(window.Text4->text(), text4);
    QCOMPARE(window.Text5->text(), text5);
    QCOMPARE((isPerCent ? window.Text2 : window.Text3)->text(), QStringLiteral("1.2.3"));

    // Again, from the currency-formatted amount: the same result.
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(m_services.beeps, 0);
    QCOMPARE(window.Text1->text(), text1);
    QCOMPARE(window.Text4->text(), text4);
    QCOMPARE(window.Text5->text(), text5);
}

void Form1Test::badInputBeepsAndKeepsTheResults_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("isPerCent");
    QTest::addColumn<QString>("tenths");
    QTest::addColumn<QString>("perCent");
    QTest::addColumn<int>("maxLength"); // of every field; 32767 is the line edit's own

    const int whole = 32767;
    QTest::newRow("an empty amount") << "" << false << "3"
                                     << "15" << whole;
    QTest::newRow("an amount that is no number, as a paste can leave") << "12abc" << false << "3"
                                                                       << "15" << whole;
    // The per-cent field holds a perfectly good 15, but tenths is the selected method. The
    // calculation must refuse the empty field and not fall back on the other one. The next row
    // checks the same with the methods exchanged.
    QTest::newRow("an empty tenths rate while per cent holds a valid rate") << "995" << false << ""
                                                                            << "15" << whole;
    QTest::newRow("an empty per-cent rate while tenths holds a valid rate") << "995" << true << "3"
                                                                            << "" << whole;
    QTest::newRow("a lone decimal point as the rate") << "995" << false << "."
                                                      << "" << whole;
    // One digit over the limit. Amounts with fifteen whole and fifteen fractional digits are
    // accepted in writtenFiguresShowTheirStart(), so this row and the next mark the first refused
    // length on each side of the point.
    QTest::newRow("an amount of sixteen whole digits") << "1234567890123456" << false << "3"
                                                       << "" << whole;
    QTest::newRow("an amount of sixteen fractional digits") << "0.1234567890123456" << false << "3"
                                                            << "" << whole;
    // Taken literally, 995 at -5 tenths would be 995 * 1.5 = 1492.5, more than the original price.
    QTest::newRow("a pasted negative tenths rate would raise the price") << "995" << false << "-5"
                                                                         << "" << whole;
    QTest::newRow("a pasted negative per-cent rate with the minus sign U+2212")
        << "995" << true << ""
        << "−5" << whole;
    // The sign and the nines make 32001 characters, just within the field's 32767, so the whole
    // text reaches the calculation and is not cut off by the field.
    QTest::newRow("a minus sign before 32 000 nines as the rate")
        << "995" << false << "−" + QString(32000, u'9') << "" << whole;
    // The length is passed explicitly because a NUL would otherwise end the string after "10". The
    // escape takes exactly four hex digits, so the five units are 1, 0, NUL, 0, 0. Reading only up
    // to the NUL would give an amount of 10 without any warning.
    QTest::newRow("a pasted amount with a NUL between its digits")
        << QString::fromUtf16(u"10\u000000", 5) << false << "3"
        << "" << whole;
    QTest::newRow("a pasted amount with a zero-width space between its digits")
        << u"1\u200B000"_qs << false << "3"
        << "" << whole;
    QTest::newRow("a pasted tenths rate with a NUL between its digits")
        << "995" << false << QString::fromUtf16(u"1\u00005", 3) << "" << whole;
    // The thirteen digits fit into a field of 16, but in yen they need 18 characters: the sign,
    // thirteen digits and four grouping commas. Writing that would cut the last digits, so the
    // calculation has to be refused before anything is written.
    QTest::newRow("an amount whose currency form would not fit its field whole")
        << "1234567890123" << false << "3"
        << "" << 16;
}

void Form1Test::badInputBeepsAndKeepsTheResults()
{
    QFETCH(QString, amount);
    QFETCH(bool, isPerCent);
    QFETCH(QString, tenths);
    QFETCH(QString, perCent);
    QFETCH(int, maxLength);

    Form1 &window = shownForm();
    if (isPerCent) {
        QTest::mouseClick(window.Option2, Qt::LeftButton);
    }
    for (QLineEdit *field :
         {window.Text1, window.Text2, window.Text3, window.Text4, window.Text5}) {
        // Set before the texts, since a line edit cuts whatever it is given to its current maximum
        // length.
        field->setMaxLength(maxLength);
    }
    window.Text1->setText(amount); // as a paste would, past the key filter
    window.Text2->setText(tenths);
    window.Text3->setText(perCent);
    // Texts that no calculation could produce. If they are still there after the click, nothing
    // was written to the result fields, not even an empty string.
    window.Text4->setText(QStringLiteral("earlier result"));
    window.Text5->setText(QStringLiteral("earlier discount"));

    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(m_services.beeps, 1);
    QCOMPARE(window.Text1->text(), amount);
    QCOMPARE(window.Text2->text(), tenths);
    QCOMPARE(window.Text3->text(), perCent);
    QCOMPARE(window.Text4->text(), QStringLiteral("earlier result"));
    QCOMPARE(window.Text5->text(), QStringLiteral("earlier discount"));
}

void Form1Test::calculatingAgainReadsTheCurrencyAmount_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text4");

    // 19900 at 50 per cent is 9950. The first calculation leaves 13930 in the result field; had
    // the second one started from there, it would give 6965.
    QTest::newRow("yen") << "ja_JP"
                         << "￥9,950";
    QTest::newRow("dollars") << "en_US"
                             << "$9,950.00";
    QTest::newRow("euros") << "de_DE"
                           << "9.950,00\u00a0€";
}

// After a calculation the amount is in currency format; changing only the
// method and rate must still work from the same amount.
void Form1Test::calculatingAgainReadsTheCurrencyAmount()
{
    QFETCH(QString, locale);
    QFETCH(QString, text4);

    QLocale::setDefault(QLocale(locale));
    Form1 &window = shownForm();
    calculate(QStringLiteral("19900"), false, QStringLiteral("3"), false);
    QCOMPARE(m_services.beeps, 0);

    QTest::mouseClick(window.Option2, Qt::LeftButton);
    QTest::keyClicks(window.Text3, QStringLiteral("50"));
    // Text3 was still empty, so the typed digits are the whole rate, and Return starts the
    // calculation without a visit to the button.
    QTest::keyClick(window.Text3, Qt::Key_Return);
    QCOMPARE(m_services.beeps, 0);
    QCOMPARE(window.Text4->text(), text4);
}

namespace {

// Whether the end of the field's text is out of sight: the character position
// at the field's right edge, as the line edit lays its text out now.
bool isEndHidden(QLineEdit *field)
{
    return field->cursorPositionAt(QPoint(field->width() - 1, field->height() / 2)) <
           field->text().size();
}

} // namespace

void Form1Test::writtenFiguresShowTheirStart_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("amount"); // put in as a paste would, fraction and all
    QTest::addColumn<QString>("tenths");
    QTest::addColumn<QString>("longField"); // "" when every figure fits

    // A rate of 0 leaves the amount whole, which makes the amount after discount the long figure.
    // The Japanese row with rate 10 turns this round: nothing is left to pay and the whole amount
    // moves to the discount field.
    QTest::newRow("fr_CH: a 15-digit amount after discount, francs and grouping")
        << QStringLiteral("fr_CH") << QStringLiteral("888888888888888") << QStringLiteral("0")
        << QStringLiteral("Text4");
    QTest::newRow("en_US: a 15-digit amount after discount with a fraction")
        << QStringLiteral("en_US") << QStringLiteral("888888888888888.125") << QStringLiteral("0")
        << QStringLiteral("Text4");
    QTest::newRow("ja_JP: a 15 + 15 digit discount amount") << "ja_JP"
                                                            << "999999999999999.999999999999999"
                                                            << "10"
                                                            << "Text5";
    QTest::newRow("ja_JP: short figures fit and say nothing more") << "ja_JP"
                                                                   << "995"
                                                                   << "3"
                                                                   << "";
}

// After the calculation writes the three amounts, each shows from its start,
// so a long figure loses its last digits from view, never its first; one that
// does not fit has its whole text in the tooltip and the accessible
// description.
void Form1Test::writtenFiguresShowTheirStart()
{
    QFETCH(QString, locale);
    QFETCH(QString, amount);
    QFETCH(QString, tenths);
    QFETCH(QString, longField);

    QLocale::setDefault(QLocale(locale));
    Form1 &window = shownForm();
    // Set directly, because keys would pass through the field's filter, while the rate below is
    // typed and confirmed with Return as a user would.
    window.Text1->setText(amount);
    QTest::mouseClick(window.Text2, Qt::LeftButton);
    QTest::keyClicks(window.Text2, tenths);
    QTest::keyClick(window.Text2, Qt::Key_Return);
    QCOMPARE(m_services.beeps, 0);

    for (QLineEdit *field : {window.Text1, window.Text4, window.Text5}) {
        const QString name = field->objectName();
        QVERIFY2(!field->text().isEmpty(), qPrintable(name));
        QVERIFY2(field->cursorPosition() == 0, qPrintable(name));
        const bool isLong = name == longField;
        // The row names the one result field that must be too long; the other result field has to
        // fit. Text1 is exempt from both demands, since whether the formatted amount fits depends
        // on the font.
        if (!isLong && field != window.Text1) {
            QVERIFY2(!isEndHidden(field), qPrintable(name + QStringLiteral(" does not fit")));
        }
        if (isLong) {
            QVERIFY2(isEndHidden(field), qPrintable(name + QStringLiteral(" fits")));
        }
        // Goes by what the field really shows and not by the row, so Text1 is covered too. A text
        // that fits must have no tooltip and must not be repeated in the description, where a
        // screen reader would say it twice.
        if (isEndHidden(field)) {
            QCOMPARE(field->toolTip(), field->text());
            QVERIFY2(field->accessibleDescription().contains(field->text()), qPrintable(name));
        } else {
            QCOMPARE(field->toolTip(), QString());
            QVERIFY2(!field->accessibleDescription().contains(field->text()), qPrintable(name));
        }
    }
}

void Form1Test::typedFiguresShowTheirStartWithoutTheFocus_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // Wider than the field even in the smaller font a rate field may use.
    QTest::newRow("a per-cent rate wider than its field") << "Text3"
                                                          << "12.3456789";
    QTest::newRow("a tenths rate wider than its field") << "Text2"
                                                        << "2.12345678";
    QTest::newRow("a 30-digit amount") << "Text1"
                                       << "123456789012345678901234567890";
}

// While the user types, the caret and what is typed stay in view; once the
// focus moves on, the field shows the start of its text.
void Form1Test::typedFiguresShowTheirStartWithoutTheFocus()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);

    Form1 &window = shownForm();
    // Text3 is disabled until per cent is selected, so it could take neither the click nor the
    // keys.
    if (field == QLatin1String("Text3")) {
        QTest::mouseClick(window.Option2, Qt::LeftButton);
    }
    auto *edit = control<QLineEdit>(field);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), typed);
    // While typing, the caret stands after the last character, which is what keeps the newest
    // digits in view.
    QCOMPARE(edit->cursorPosition(), typed.size());

    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(!edit->hasFocus());
    // Leaving the field moves the caret to 0, and this scrolls the view back to the first digit.
    // The text itself must be unchanged, and since its end is now hidden, all of it must be in the
    // tooltip.
    QCOMPARE(edit->cursorPosition(), 0);
    QVERIFY(isEndHidden(edit));
    QCOMPARE(edit->toolTip(), typed);
    QCOMPARE(edit->text(), typed);
}

// A field that keeps its window's focus while another window is used shows
// its start meanwhile, and gets the caret back when the window does: where it
// was, or after the text when the pad wrote to the field meanwhile.
void Form1Test::caretComesBackWithTheWindow()
{
    Form1 &window = shownForm();
    QTest::mouseClick(window.Text2, Qt::LeftButton);
    QTest::keyClicks(window.Text2, QStringLiteral("2.12"));
    // Puts the caret between the point and the first decimal. A position that is neither the start
    // nor the end shows that the old place is really remembered and not just recomputed.
    window.Text2->setCursorPosition(2);

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // The field is still its window's focus widget, but that window is no longer active, so the
    // field shows its start for the time being.
    QCOMPARE(window.Text2->cursorPosition(), 0);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(window.Text2->hasFocus());
    QCOMPARE(window.Text2->cursorPosition(), 2);

    // Two digits from the pad while its window is the active one.
    velkor::Form3 *pad = m_fixture.openPad();
    QVERIFY(pad);
    pad->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(pad));
    pad->Combo1->setCurrentIndex(1); // the rate entry
    // This click turns "2.12" into "2.125" while the pad is the active window. The field changes
    // but must keep showing its start, so the caret stays at 0.
    QTest::mouseClick(pad->Command7[4], Qt::LeftButton);
    QCOMPARE(window.Text2->text(), QStringLiteral("2.125"));
    QCOMPARE(window.Text2->cursorPosition(), 0);
    window.activateWindow();
    QTRY_VERIFY(window.Text2->hasFocus());
    // The remembered position 2 no longer applies after the text was changed from outside, so the
    // caret goes behind all five characters. The Backspace below confirms it: it removes the 5
    // that was just added.
    QCOMPARE(window.Text2->cursorPosition(), 5);
    QTest::keyClick(window.Text2, Qt::Key_Backspace);
    QCOMPARE(window.Text2->text(), QStringLiteral("2.12"));
}

void Form1Test::methodClicks_data()
{
    QTest::addColumn<QString>("start");
    // A small command: "click", "space", "Toggle" or "Press" followed by a space and the button's
    // name, or a bare "left" or "right" for an arrow key sent to the starting button.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("isPerCent");

    QTest::newRow("a mouse click on per cent") << "Option1"
                                               << "click Option2" << true;
    QTest::newRow("the right arrow from tenths") << "Option1"
                                                 << "right" << true;
    QTest::newRow("a mouse click on tenths after per cent") << "Option2"
                                                            << "click Option1" << false;
    QTest::newRow("the left arrow from per cent") << "Option2"
                                                  << "left" << false;
    QTest::newRow("Space on the focused tenths button after per cent") << "Option2"
                                                                       << "space Option1" << false;
    QTest::newRow("an assistive tool's Toggle action on per cent") << "Option1"
                                                                   << "Toggle Option2" << true;
    QTest::newRow("an assistive tool's Press action on tenths after per cent")
        << "Option2"
        << "Press Option1" << false;
}

void Form1Test::methodClicks()
{
    QFETCH(QString, start);
    QFETCH(QString, how);
    QFETCH(bool, isPerCent);

    Form1 &window = shownForm();
    window.Text2->setText(QStringLiteral("3"));
    window.Text3->setText(QStringLiteral("15"));
    if (start == QLatin1String("Option2")) {
        // For the rows that start on per cent this click also stores "Per", so finding "Wari" at
        // the end proves that the way back was written as well.
        QTest::mouseClick(window.Option2, Qt::LeftButton);
    }
    auto *startButton = control<QRadioButton>(start);
    startButton->setFocus();

    if (how.startsWith(QLatin1String("click "))) {
        // "click " is six characters long, and so is "space " further down, so mid(6) leaves just
        // the button's name.
        QTest::mouseClick(control<QRadioButton>(how.mid(6)), Qt::LeftButton);
    } else if (how.startsWith(QLatin1String("Toggle ")) ||
               how.startsWith(QLatin1String("Press "))) {
        const QString action = how.section(u' ', 0, 0);
        // Goes through the interface that screen readers use. Such a tool sends no mouse or key
        // events, so a window that stored the choice only on those would miss this pick.
        QAccessibleInterface *accessible =
            QAccessible::queryAccessibleInterface(control<QRadioButton>(how.section(u' ', 1)));
        QVERIFY(accessible && accessible->actionInterface());
        accessible->actionInterface()->doAction(action == QLatin1String("Toggle")
                                                    ? QAccessibleActionInterface::toggleAction()
                                                    : QAccessibleActionInterface::pressAction());
    } else if (how.startsWith(QLatin1String("space "))) {
        auto *button = control<QRadioButton>(how.mid(6));
        // Giving a radio button the focus from code does not select it; the Space key does.
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    } else {
        const Qt::Key key = how == QLatin1String("right")  ? Qt::Key_Right
                            : how == QLatin1String("down") ? Qt::Key_Down
                                                           : Qt::Key_Left;
        // In a group of radio buttons an arrow key moves the focus and selects the neighbour in
        // one step, so no further key is needed.
        QTest::keyClick(startButton, key);
    }

    QCOMPARE(window.Option2->isChecked(), isPerCent);
    QCOMPARE(window.Option1->isChecked(), !isPerCent);
    // The frame, the field and the label of each method change together, and each side must be the
    // opposite of the other. Checking all six catches a method that leaves one of its parts
    // behind.
    QCOMPARE(window.Frame2->isEnabled(), !isPerCent);
    QCOMPARE(window.Text2->isEnabled(), !isPerCent);
    QCOMPARE(window.Label2->isEnabled(), !isPerCent);
    QCOMPARE(window.Frame3->isEnabled(), isPerCent);
    QCOMPARE(window.Text3->isEnabled(), isPerCent);
    QCOMPARE(window.Label3->isEnabled(), isPerCent);
    // Stored the moment it was picked, before anything else happens.
    QCOMPARE(stored(QStringLiteral("Henhou")),
             isPerCent ? QStringLiteral("Per") : QStringLiteral("Wari"));
    // A disabled rate field keeps its text.
    QCOMPARE(window.Text2->text(), QStringLiteral("3"));
    QCOMPARE(window.Text3->text(), QStringLiteral("15"));
    // The rounding rule is a choice of its own.
    QVERIFY(window.Option3->isChecked());
}

void Form1Test::roundingClicksAreStoredAtOnce()
{
    Form1 &window = shownForm();
    QTest::mouseClick(window.Option4, Qt::LeftButton);
    QVERIFY(window.Option4->isChecked());
    QCOMPARE(stored(QStringLiteral("Shosho")), QStringLiteral("Kirisute"));
    QVERIFY(window.Option1->isChecked());

    // Returns to the first button by keyboard, so the second value is written over the first and
    // both texts of this setting have been seen in the file.
    QTest::keyClick(window.Option4, Qt::Key_Left);
    QVERIFY(window.Option3->isChecked());
    QCOMPARE(stored(QStringLiteral("Shosho")), QStringLiteral("4sha5nyu"));
    // Setting a button from code is no pick.
    window.Option4->setChecked(true);
    QCOMPARE(stored(QStringLiteral("Shosho")), QStringLiteral("4sha5nyu"));
}

void Form1Test::restoreChoices_data()
{
    QTest::addColumn<QString>("method");   // kAbsent: not stored
    QTest::addColumn<QString>("rounding"); // kAbsent: not stored
    QTest::addColumn<bool>("isPerCent");
    QTest::addColumn<bool>("isTruncate");

    QTest::newRow("an empty store gives tenths and round half up")
        << kAbsent << kAbsent << false << false;
    QTest::newRow("a stored Per gives per cent with only its group enabled")
        << "Per" << kAbsent << true << false;
    QTest::newRow("a stored Kirisute gives truncate") << "Wari"
                                                      << "Kirisute" << false << true;
    QTest::newRow("Per with Kirisute") << "Per"
                                       << "Kirisute" << true << true;
    QTest::newRow("a method differing only in case is no choice") << "per"
                                                                  << "kirisute" << false << false;
    QTest::newRow("garbage is no choice") << "x\ty"
                                          << "4sha5nyu!" << false << false;
}

void Form1Test::restoreChoices()
{
    QFETCH(QString, method);
    QFETCH(QString, rounding);
    QFETCH(bool, isPerCent);
    QFETCH(bool, isTruncate);

    // The stored texts have to be in place before form() is called below, because the window reads
    // its choices when it is built.
    if (method != kAbsent) {
        store(QStringLiteral("Henhou"), method);
    }
    if (rounding != kAbsent) {
        store(QStringLiteral("Shosho"), rounding);
    }
    Form1 &window = form();
    QCOMPARE(window.Option2->isChecked(), isPerCent);
    QCOMPARE(window.Option1->isChecked(), !isPerCent);
    QCOMPARE(window.Frame3->isEnabled(), isPerCent);
    QCOMPARE(window.Text3->isEnabled(), isPerCent);
    QCOMPARE(window.Label3->isEnabled(), isPerCent);
    QCOMPARE(window.Frame2->isEnabled(), !isPerCent);
    QCOMPARE(window.Text2->isEnabled(), !isPerCent);
    QCOMPARE(window.Label2->isEnabled(), !isPerCent);
    QCOMPARE(window.Option4->isChecked(), isTruncate);
    // A text that is not recognised falls back to the first button of its pair, for each pair on
    // its own. "per" differs from "Per" only in case and still counts as unknown.
    QCOMPARE(window.Option3->isChecked(), !isTruncate);
    // Restoring leaves the stored texts as they were.
    QCOMPARE(stored(QStringLiteral("Henhou")), method);
    QCOMPARE(stored(QStringLiteral("Shosho")), rounding);
}

void Form1Test::restorePosition_data()
{
    QTest::addColumn<QString>("top");  // kAbsent: not stored
    QTest::addColumn<QString>("left"); // kAbsent: not stored
    QTest::addColumn<bool>("isCentred");
    QTest::addColumn<QPoint>("position"); // when not centred

    QTest::newRow("an empty store centres the window") << kAbsent << kAbsent << true << QPoint();
    // The columns are top and left, while a point is x and y, so the order is reversed: left 3000
    // / 15 = 200 and top 1500 / 15 = 100.
    QTest::newRow("a stored position is kept exactly") << "1500"
                                                       << "3000" << false << QPoint(200, 100);
    QTest::newRow("a window partly off the left and top edges stays there")
        << "-1500"
        << "-3000" << false << QPoint(-200, -100);
    QTest::newRow("a top that is no number puts the top edge at 0, the left still applies")
        << "abc"
        << "3000" << false << QPoint(200, 0);
    // The value is above 2147483647, so it cannot be a 32-bit position. Only this edge falls back
    // to 0; the stored top still gives 100.
    QTest::newRow("a left beyond 32 bits puts the left edge at 0")
        << "1500"
        << "99999999999" << false << QPoint(0, 100);
    QTest::newRow("a top above 16 bits is a real position now") << "40005"
                                                                << "0" << true << QPoint();
    // Half to even takes 22.5 down to 22, and 22 / 15 is about 1.47, which gives one pixel.
    QTest::newRow("a stored top of 22.5 twips rounds to the even 22, one pixel")
        << "22.5"
        << "0" << false << QPoint(0, 1);
    // -300000 twips are 20000 pixels to the left of and above the origin, too far for any part of
    // the window to touch a screen.
    QTest::newRow("a position that meets no screen centres the window")
        << "-300000"
        << "-300000" << true << QPoint();
}

void Form1Test::restorePosition()
{
    QFETCH(QString, top);
    QFETCH(QString, left);
    QFETCH(bool, isCentred);
    QFETCH(QPoint, position);

    if (top != kAbsent) {
        store(QStringLiteral("Tp"), top);
    }
    if (left != kAbsent) {
        store(QStringLiteral("Lf"), left);
    }
    Form1 &window = form();
    if (isCentred && top == QLatin1String("40005")) {
        // 40005 twips is 2667 pixels down: off a small screen, on a tall one.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // bottom() is the last row that belongs to the screen, so with 2667 or more the window's
        // top edge is still on it and the stored position counts. The stored left of 0 gives x =
        // 0.
        if (screen.bottom() >= 2667) {
            isCentred = false;
            position = QPoint(0, 2667);
        }
    }
    QCOMPARE(window.pos(), isCentred ? centred() : position);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Compared a second time because showing a window may move it; the position has to survive
    // that as well.
    QCOMPARE(window.pos(), isCentred ? centred() : position);
}

void Form1Test::closingSavesThePosition_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("the close box") << "close";
    QTest::newRow("the Exit item") << "end";
    QTest::newRow("Ctrl+E in the amount field") << "ctrl+e";
#ifndef Q_OS_WIN // Windows has no shutdown signals
    QTest::newRow("SIGTERM") << "SIGTERM";
    QTest::newRow("SIGHUP") << "SIGHUP";
    QTest::newRow("SIGINT") << "SIGINT";
#endif
}

void Form1Test::closingSavesThePosition()
{
    QFETCH(QString, how);

    ShutdownSignals shutdownSignals;
    Form1 &window = shownForm();
    // Has to come before the signals are raised. Without a handler in place, the default action of
    // these signals would end the test process.
    velkor::closeOnShutdown(window, shutdownSignals);
    window.move(123, 45);
    // A window system may carry out the move a little later, so the test waits until the new
    // position is reported before anything closes the window.
    QTRY_COMPARE(window.pos(), QPoint(123, 45));
    window.sujinyu->trigger();
    QPointer<velkor::Form3> pad = window.pad();
    QVERIFY(pad && pad->isVisible());

    if (how == QLatin1String("close")) {
        window.close();
    } else if (how == QLatin1String("end")) {
        window.end->trigger();
    } else if (how == QLatin1String("ctrl+e")) {
        // Opening the pad can take the activation away, and a shortcut works only in the active
        // window, so the main window is brought back first.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(window.Text1, Qt::Key_E, Qt::ControlModifier);
    } else {
#ifndef Q_OS_WIN
        const int number = how == QLatin1String("SIGTERM")  ? SIGTERM
                           : how == QLatin1String("SIGHUP") ? SIGHUP
                                                            : SIGINT;
        ::raise(number);
#endif
    }

    // A signal is answered through the event loop and not inside raise(), so the closing needs
    // some time.
    QTRY_VERIFY(!window.isVisible());
    // 45 pixels from the top are 45 * 15 = 675 twips, and 123 from the left are 123 * 15 = 1845.
    // The texts are read through a second store, so they have really been written to the file.
    QCOMPARE(stored(QStringLiteral("Tp")), QStringLiteral("675"));
    QCOMPARE(stored(QStringLiteral("Lf")), QStringLiteral("1845"));
    // The pad went with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deferred deletion waits for the event loop, so the line above delivers it at once. The
    // QPointer then turns null by itself if the pad was deleted.
    QVERIFY(!pad);
}

void Form1Test::signalDuringAMessageBoxClosesSafely_data()
{
    QTest::addColumn<QString>("box");

    QTest::newRow("the About box") << "about";
    QTest::newRow("the tenths limit message, whose rule clears the field afterwards") << "limit";
    QTest::newRow("the paste offer, whose answer fills the amount afterwards") << "paste";
}

// A real box runs an event loop of its own, so a signal can be handled while
// it is open: the window closes under the box's feet, and whatever runs after
// the box must still find live widgets.
void Form1Test::signalDuringAMessageBoxClosesSafely()
{
    QFETCH(QString, box);
#ifdef Q_OS_WIN
    QSKIP("Windows sends no shutdown signals");
#endif

    ShutdownSignals shutdownSignals;
    Form1 &window = shownForm();
    velkor::closeOnShutdown(window, shutdownSignals);
    window.move(30, 60);
    QTRY_COMPARE(window.pos(), QPoint(30, 60));

    bool wasClosedMeanwhile = false;
    // Stands in for the box's own event loop. The signal is raised while the box counts as open,
    // and qWaitFor() handles events until the window is hidden or five seconds are over. Only then
    // does the caller get its answer and carry on with a window that has already closed.
    m_services.onMessageBox = [&](const RecordingServices::Box &) {
        ::raise(SIGTERM);
        wasClosedMeanwhile = QTest::qWaitFor([&] { return !window.isVisible(); }, 5000);
    };
    m_services.answerNextBox(velkor::MbAnswerOk);
    m_services.clipboard = QStringLiteral("1200");

    if (box == QLatin1String("about")) {
        window.version->trigger();
    } else if (box == QLatin1String("limit")) {
        // The second 1 makes the rate 11, above the limit of 10 tenths, and brings up the message.
        // The field is cleared after the box returns, when the window is already hidden, so
        // reading it here shows that the widgets still existed.
        QTest::keyClicks(window.Text2, QStringLiteral("11"));
        QCOMPARE(window.Text2->text(), QString());
    } else {
        // A right click on a free spot of the window offers to paste the clipboard text set above.
        // The OK answer is used after the window has closed, and the amount must still arrive in
        // the field.
        QTest::mouseClick(window.centralWidget(), Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(window.Text1->text(), QStringLiteral("1200"));
    }
    QCOMPARE(m_services.boxes.size(), 1);
    // Without this a signal that was handled only after the box would pass unnoticed, because the
    // window would be closed by the end in that case too.
    QVERIFY(wasClosedMeanwhile);
    // 60 * 15 = 900 from the top and 30 * 15 = 450 from the left: closing from inside a box saves
    // the position just as an ordinary close does.
    QCOMPARE(stored(QStringLiteral("Tp")), QStringLiteral("900"));
    QCOMPARE(stored(QStringLiteral("Lf")), QStringLiteral("450"));
}

void Form1Test::shortcutsWorkFromEveryControl_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    const struct
    {
        const char *action;
        const char *text;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } shortcuts[] = {{"keisan", "Ctrl+K", Qt::Key_K, Qt::ControlModifier},
                     {"sujinyu", "Ctrl+S", Qt::Key_S, Qt::ControlModifier},
                     {"end", "Ctrl+E", Qt::Key_E, Qt::ControlModifier},
                     {"help", "F1", Qt::Key_F1, Qt::NoModifier}};
    // Six controls with four shortcuts each give 24 rows, covering an editable field of either
    // kind, a read-only one, both option pairs and the button.
    for (const char *name : {"Text1", "Text2", "Text4", "Option1", "Option3", "Command1"}) {
        for (const auto &s : shortcuts) {
            QTest::addRow("%s in %s runs %s", s.text, name, s.action)
                << name << s.action << int(s.key) << int(s.modifiers);
        }
    }
}

// Line edits take Ctrl+K and Ctrl+E as editing keys unless the window claims
// them; the text must also stay as it was.
void Form1Test::shortcutsWorkFromEveryControl()
{
    QFETCH(QString, name);
    QFETCH(QString, action);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    shownForm();
    auto *widget = control<QWidget>(name);
    widget->setFocus();
    if (auto *field = qobject_cast<QLineEdit *>(widget)) {
        field->setText(QStringLiteral("7"));
        field->setCursorPosition(0);
    }
    if (action == QLatin1String("help")) {
        // Queued before the key is sent. F1 finds no document and brings up the message box, and a
        // box without a queued answer fails the test.
        m_services.answerNextBox(velkor::MbAnswerOk); // no help document here
    }
    // Created before the key is sent, as a spy records only what happens while it exists. If the
    // field used the key for editing, or two actions claimed the same shortcut, the count would
    // stay at 0.
    QSignalSpy triggered(control<QAction>(action), &QAction::triggered);

    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(triggered.size(), 1);
    if (auto *field = qobject_cast<QLineEdit *>(widget);
        field && action != QLatin1String("keisan")) {
        QCOMPARE(field->text(), QStringLiteral("7"));
    }
}

void Form1Test::aboutBox()
{
    Form1 &window = shownForm();
    // The answer has to be waiting when the action runs, since the box is asked for and answered
    // inside trigger().
    m_services.answerNextBox(velkor::MbAnswerOk);
    window.version->trigger();
    QCOMPARE(m_services.boxes.size(), 1);
    QCOMPARE(m_services.boxes.at(0).prompt,
             QStringLiteral("Velkor Version 1.7 by the Velkor developers"));
    QCOMPARE(m_services.boxes.at(0).style, int(velkor::MbOk));
    QCOMPARE(m_services.boxes.at(0).title, QStringLiteral("Velkor"));
}

void Form1Test::helpMissingGivesAMessage()
{
    Form1 &window = shownForm();
    m_services.answerNextBox(velkor::MbAnswerOk);
    QTest::keyClick(window.Text1, Qt::Key_F1);
    QCOMPARE(m_services.boxes.size(), 1);
    // The box names the document looked for, not the name the menu hands over.
    QCOMPARE(m_services.boxes.at(0).prompt.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("ヘルプファイル velkor.html が見つかりません。"));
    QVERIFY(m_services.boxes.at(0).prompt.contains(
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath())));
    QCOMPARE(m_services.boxes.at(0).style, int(velkor::MbOkExclamation));
    QCOMPARE(m_services.boxes.at(0).title, QStringLiteral("エラー"));
    QVERIFY(window.isVisible());
}

void Form1Test::helpWindowOpensOnceAndClosesWithTheWindow()
{
#ifdef Q_OS_WIN
    // No data folders to point elsewhere on Windows: the document goes beside
    // the executable, where the Windows package keeps its own.
    QFile document(QCoreApplication::applicationDirPath() + QStringLiteral("/velkor.html"));
    // Removes the document on every way out, including a failed check that returns early. It lies
    // beside the executable and not in the temporary folder, so it would otherwise still be there
    // in the next run and upset the test that expects no document.
    const auto removeDocument = qScopeGuard([&document] { document.remove(); });
#else
    QVERIFY(QDir(m_dataHome.path()).mkpath(QStringLiteral("velkor")));
    QFile document(m_dataHome.filePath(QStringLiteral("velkor/velkor.html")));
#endif
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write("<html><body><h1>Velkor</h1></body></html>");
    document.close();

    Form1 &window = shownForm();
    window.help->trigger();
    QVERIFY(window.helpViewer());
    QPointer<QWidget> helpWindow = window.helpViewer()->window();
    QVERIFY(helpWindow && helpWindow->isVisible());
    window.help->trigger();
    // The second trigger must bring back the same window and not build another. The pointer
    // comparison would notice a replacement even if it looked the same.
    QCOMPARE(window.helpViewer()->window(), helpWindow.data());
    QVERIFY(m_services.boxes.isEmpty());

    window.close();
    // Hidden and deleted are both accepted: the QPointer is null once the window has been
    // destroyed, and the first half of the condition keeps it from being used then.
    QVERIFY(!helpWindow || !helpWindow->isVisible());
    QFile::remove(document.fileName());
}

void Form1Test::padOpensOnceAndComesForward()
{
    Form1 &window = shownForm();
    window.sujinyu->trigger();
    QPointer<velkor::Form3> first = window.pad();
    QVERIFY(first && first->isVisible());
    // The pad has to be non-modal, as its user moves back and forth between it and the main
    // window, which must stay enabled while the pad is open.
    QCOMPARE(first->windowModality(), Qt::NonModal);
    QVERIFY(window.isEnabled());

    window.sujinyu->trigger();
    QCOMPARE(window.pad(), first.data());
    // The pointer check above could miss a second pad that was built and then forgotten, so the
    // pads below the main window are counted as well.
    QCOMPARE(window.findChildren<velkor::Form3 *>().size(), 1);

    first->close();
    // Closing only schedules the deletion, so it is delivered here at once. Afterwards both the
    // test's pointer and the window's own must be null; a stale one would make the next trigger
    // use a dead pad.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(!window.pad());
    // After the first pad is gone, the same action has to build a new one.
    window.sujinyu->trigger();
    QVERIFY(window.pad() && window.pad()->isVisible());
}

// Creates the QApplication the widgets need and runs the slots. The class with its Q_OBJECT macro
// is defined in a .cpp file, so the moc output has to be included at the end, after the class
// definition it refers to.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
