// The numeric pad against a stand-in main window: three plain fields and a
// counting calculation, so every effect on a field is the pad's own.

#include "form3.h"
#include "recording_services.h"
#include "twips_font.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

using velkor::Form3;
using velkor::PadHost;
using velkor::test::RecordingServices;

namespace {

// Fields as a main window set to tenths has them: the per-cent field disabled.
// The pad never looks at that, only at the method the window says is selected.
class StandInHost
{
public:
    // The three fields and the pad are children of window, so destroying the host deletes them. No
    // test deletes a field itself.
    StandInHost()
    {
        window.setWindowTitle(QStringLiteral("stand-in"));
        auto *layout = new QVBoxLayout(&window);
        // The loop runs over the addresses of the pointers, so each new line edit lands in its
        // member and in the layout in one pass.
        for (QLineEdit **field : {&Text1, &Text2, &Text3}) {
            *field = new QLineEdit(&window);
            layout->addWidget(*field);
        }
        Text1->setObjectName(QStringLiteral("Text1"));
        Text2->setObjectName(QStringLiteral("Text2"));
        Text3->setObjectName(QStringLiteral("Text3"));
        Text3->setEnabled(false);
        window.setFixedSize(283, 269);
    }

    // Both callbacks capture this, so the host must stay at one address and outlive the pad. The
    // second reads method at the moment of the call, which lets a test change the method while the
    // pad is open.
    PadHost padHost()
    {
        return PadHost{
            &window, Text1, Text2, Text3, [this] { ++calculations; }, [this] { return method; }};
    }

    QStringList texts() const { return {Text1->text(), Text2->text(), Text3->text()}; }
    // QStringList::value gives an empty string past the end, so a list shorter than three clears
    // the remaining fields.
    void setTexts(const QStringList &texts)
    {
        Text1->setText(texts.value(0));
        Text2->setText(texts.value(1));
        Text3->setText(texts.value(2));
    }

    QWidget window;
    QLineEdit *Text1 = nullptr;
    QLineEdit *Text2 = nullptr;
    QLineEdit *Text3 = nullptr;
    // Counts calls of the calculation callback. Tests compare it with an exact number, so a key
    // that fires twice is noticed as well as one that does not fire.
    int calculations = 0;
    // An empty optional means that no method is selected. The rate entry and the decimal point
    // then have no field to write to.
    std::optional<velkor::DiscountMethod> method = velkor::DiscountMethod::Tenths;
};

// The two item texts of Combo1 in order: index 0 is the amount entry, index 1 the rate entry.
// Tests that pick by index rely on that order.
const QString kAmountEntry = QStringLiteral("金額の入力");
const QString kRateEntry = QStringLiteral("割引率の入力");

} // namespace

// QTest calls init() and cleanup() around each test function, and around each row of a data-driven
// one, so no row sees texts, beeps or calculations left by another. A slot ending in _data
// supplies the rows of the slot it is named after.
class Form3Test : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensAsAFixedToolWindowWithNothingPicked();
    void everyTableRowIsBuiltAndBound();
    void controlsFitTheClientArea();
    void focusStartsOnTheCalculateKey();
    void tabFollowsTheKeyOrder_data();
    void tabFollowsTheKeyOrder();

    void keysEditTheTargetField_data();
    void keysEditTheTargetField();
    void digitGoesToTheEndWhateverTheSelection();
    void targetIsResolvedAtEveryPress();
    void mouseClicksOnTheKeysEnterDigits();
    void calculateKeyRunsTheCalculation();

    void enterClicksTheCalculateKey_data();
    void enterClicksTheCalculateKey();
    void enterWithAModifierDoesNothing();
    void spaceClicksTheFocusedKey();

    void decimalPointFollowsTheSelector();
    void decimalPointFollowsAKeyboardPick();
    void decimalPointFollowsThePointer_data();
    void decimalPointFollowsThePointer();

    void placedAgainstTheMainWindow_data();
    void placedAgainstTheMainWindow();
    void placementIsNotRepeatedWhileOpen();

private:
    Form3 *openPad(bool show = true);
    QPushButton *key(const QString &name) const;
    void selectMethod(const QVariant &stored);

    // Declared before m_host, so implicit destruction, which runs in reverse, also removes the
    // host and its child pad while the services still exist.
    std::unique_ptr<RecordingServices> m_services;
    std::unique_ptr<StandInHost> m_host;
    // A QPointer turns null when its object is deleted, whoever deletes it. The pad can go with
    // its parent window or through its delete-on-close attribute.
    QPointer<Form3> m_pad;
};

void Form3Test::init()
{
    m_services = std::make_unique<RecordingServices>();
    m_host = std::make_unique<StandInHost>();
}

// The order matters: the pad was given the services at construction, so the host, which takes the
// pad with it, goes first and the services last. The null check between the two proves that the
// parent really owned the pad.
void Form3Test::cleanup()
{
    // The stand-in has no change rules, so the pad alone could have asked.
    if (m_services) {
        QCOMPARE(m_services->boxes.size(), 0);
    }
    m_host.reset(); // the pad is its child
    QVERIFY(m_pad.isNull());
    m_services.reset();
}

// Returns null if either window is not exposed in time, so callers check the result before using
// it. The main window is shown first because the pad is placed against its frame. With show false
// neither window is shown, and only the built widgets can be examined.
Form3 *Form3Test::openPad(bool show)
{
    m_pad = new Form3(m_host->padHost(), *m_services, &m_host->window);
    if (show) {
        if (!m_host->window.isVisible()) {
            m_host->window.show();
            if (!QTest::qWaitForWindowExposed(&m_host->window)) {
                return nullptr;
            }
        }
        m_pad->show();
        if (!QTest::qWaitForWindowExposed(m_pad)) {
            return nullptr;
        }
    }
    return m_pad;
}

QPushButton *Form3Test::key(const QString &name) const
{
    // The lookup goes by object name, so a misspelt name gives null, just as a deleted pad does.
    return m_pad ? m_pad->findChild<QPushButton *>(name) : nullptr;
}

// The main window's method as it restores it from a stored text (an invalid
// variant: nothing stored): tenths, per cent, or no method for any other text.
void Form3Test::selectMethod(const QVariant &stored)
{
    // An invalid variant counts as tenths, but a valid empty string does not: it goes on to the
    // comparison below and matches nothing.
    const QString text = stored.isValid() ? stored.toString() : QStringLiteral("Wari");
    // The comparison is case-sensitive and exact, so "wari", "Wari!" and "Percent" each give an
    // empty optional.
    m_host->method = text == u"Wari"  ? std::optional(velkor::DiscountMethod::Tenths)
                     : text == u"Per" ? std::optional(velkor::DiscountMethod::PerCent)
                                      : std::nullopt;
}

void Form3Test::opensAsAFixedToolWindowWithNothingPicked()
{
    Form3 *pad = openPad();
    QVERIFY(pad);
    QCOMPARE(pad->windowTitle(), QStringLiteral("数字入力盤"));
    QCOMPARE(pad->parentWidget(), &m_host->window);
    // windowType() masks off the hint bits, so the kind of window is compared here and the title
    // bar buttons are tested one by one below.
    QCOMPARE(pad->windowType(), Qt::Tool);
    QVERIFY(!(pad->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(pad->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(pad->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(pad->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!pad->windowIcon().isNull());

    // The designed size is the client area, at the main window's scale.
    const QSize client =
        velkor::twipsScaleForFont(QApplication::font()).toPixels(velkor::kForm3ClientTwips);
    // QWidget::size() leaves out the window frame, so it can be compared with the client size
    // directly. Equal minimum and maximum sizes are what keep the user from resizing the pad.
    QCOMPARE(pad->size(), client);
    QCOMPARE(pad->minimumSize(), client);
    QCOMPARE(pad->maximumSize(), client);

    auto *combo = pad->findChild<QComboBox *>(QStringLiteral("Combo1"));
    QVERIFY(combo);
    QVERIFY(!combo->isEditable());
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), kAmountEntry);
    QCOMPARE(combo->itemText(1), kRateEntry);
    // A QComboBox selects its first item by itself when items are added to an empty one, so index
    // -1 holds only if the pad clears the selection after filling the list.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(combo->currentText(), QString());

    // isHidden() is true only for a widget that is itself hidden, so this does not depend on the
    // state of the pad around it.
    QVERIFY(key(QStringLiteral("Command8"))->isHidden());
    QVERIFY(key(QStringLiteral("Command2"))->isDefault());
    for (int i = 0; i < 10; ++i) {
        QPushButton *digit = key(QStringLiteral("Command7_%1").arg(i));
        QVERIFY2(digit, qPrintable(QStringLiteral("Command7_%1").arg(i)));
        QCOMPARE(digit, pad->Command7[static_cast<size_t>(i)]);
        // The array index is one less than the digit, except for the last key: index 0 shows 1,
        // index 8 shows 9, and index 9 shows (9 + 1) % 10 = 0.
        QCOMPARE(digit->text(), QString::number((i + 1) % 10));
    }
}

// Every row of the pad's table becomes one control, found by its name and
// bound to its member; a digit key to its place in Command7.
void Form3Test::everyTableRowIsBuiltAndBound()
{
    // Names, parents and captions exist as soon as the pad is constructed, so no window needs to
    // be shown.
    Form3 *pad = openPad(false);
    QStringList designed;
    for (const velkor::Form3Control &row : Form3::controlTable()) {
        auto *widget = pad->findChild<QWidget *>(QString::fromLatin1(row.name));
        QVERIFY2(widget, row.name);
        QCOMPARE(widget->parentWidget(), pad);
        // A row's member is a variant. A DigitKey holds an index into Command7, and any other
        // alternative is a pointer to a member of Form3 that is applied to the pad. Both branches
        // give a QWidget pointer, so one comparison serves all rows.
        const auto bound = [pad](const auto &member) -> QWidget * {
            if constexpr (std::is_same_v<std::decay_t<decltype(member)>, velkor::DigitKey>) {
                return pad->Command7.at(static_cast<size_t>(member.index));
            } else {
                return pad->*member;
            }
        };
        QCOMPARE(std::visit(bound, row.member), widget);
        // Captions are compared for push buttons only, since the combo box has no text of its own
        // to match.
        if (auto *button = qobject_cast<QPushButton *>(widget)) {
            QCOMPARE(button->text(), QString::fromUtf16(row.caption));
        }
        designed << widget->objectName();
    }
    QStringList built;
    // Direct children only: a combo box may have inner widgets of its own, which the table does
    // not list.
    for (const QWidget *widget : pad->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        built << widget->objectName();
    }
    // Creation order does not matter here, so both lists are sorted. Comparing whole lists still
    // catches a widget without a row, a row without a widget and a name used twice.
    designed.sort();
    built.sort();
    QCOMPARE(built, designed);
}

void Form3Test::controlsFitTheClientArea()
{
    Form3 *pad = openPad();
    QVERIFY(pad);
    // Command8 starts hidden. It is shown so that its place is checked in the state in which the
    // user sees it.
    pad->Command8->show();
    const QList<QWidget *> controls = pad->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QCOMPARE(controls.size(), qsizetype(Form3::controlTable().size()));
    for (QWidget *control : controls) {
        // A child's geometry is in its parent's coordinates, so it can be held against the pad's
        // own rectangle without mapping.
        QVERIFY2(pad->rect().contains(control->geometry()), qPrintable(control->objectName()));
    }
    // A calculator block: 7 8 9 on top, 1 2 3 above 0.
    QCOMPARE(pad->Command7[6]->y(), pad->Command7[8]->y());
    // With index = digit - 1, elements 6, 3 and 0 are the keys 7, 4 and 1, the first of each row,
    // and element 9 is the 0 key.
    QVERIFY(pad->Command7[6]->y() < pad->Command7[3]->y());
    QVERIFY(pad->Command7[3]->y() < pad->Command7[0]->y());
    QVERIFY(pad->Command7[0]->y() < pad->Command7[9]->y());
    // The 0 key shares its column with 2, and the decimal point shares its column with 3.
    QCOMPARE(pad->Command7[9]->x(), pad->Command7[1]->x());
    QCOMPARE(pad->Command8->x(), pad->Command7[2]->x());
}

void Form3Test::focusStartsOnTheCalculateKey()
{
    Form3 *pad = openPad();
    QVERIFY(pad);
    // QApplication::focusWidget() is null while no window of the application is active, so the pad
    // is activated before the focus is read.
    pad->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(pad));
    QCOMPARE(QApplication::focusWidget(), pad->Command2);
}

// Each order starts and ends on Command2, so a row walks the whole cycle. Without the decimal
// point there are 15 names and 14 Tab presses; with it, 16 names and 15 presses.
void Form3Test::tabFollowsTheKeyOrder_data()
{
    QTest::addColumn<int>("pick");
    QTest::addColumn<QStringList>("order");
    const QStringList digits = {QStringLiteral("Command7_0"), QStringLiteral("Command7_1"),
                                QStringLiteral("Command7_2"), QStringLiteral("Command7_3"),
                                QStringLiteral("Command7_4"), QStringLiteral("Command7_5"),
                                QStringLiteral("Command7_6"), QStringLiteral("Command7_7"),
                                QStringLiteral("Command7_8"), QStringLiteral("Command7_9")};
    const QStringList head = {QStringLiteral("Command2"), QStringLiteral("Command5"),
                              QStringLiteral("Command6")};
    QTest::newRow("while the decimal point is hidden Tab skips it")
        << 0 << head + digits + QStringList{QStringLiteral("Combo1"), QStringLiteral("Command2")};
    QTest::newRow("while the decimal point shows it comes after 0")
        << 1
        << head + digits +
               QStringList{QStringLiteral("Command8"), QStringLiteral("Combo1"),
                           QStringLiteral("Command2")};
}

void Form3Test::tabFollowsTheKeyOrder()
{
    QFETCH(int, pick);
    QFETCH(QStringList, order);
    Form3 *pad = openPad();
    QVERIFY(pad);
    pad->Combo1->setCurrentIndex(pick);
    pad->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(pad));
    // Setting the focus here fixes the starting point, whatever picking an entry or activating the
    // window did to it.
    pad->Command2->setFocus(Qt::OtherFocusReason);

    // The starting widget is the first name seen, so the loop begins at 1 and presses Tab once for
    // each further name.
    QStringList seen{QApplication::focusWidget()->objectName()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        // The key goes to whichever widget has the focus now, as a real key press would. Sending
        // it to one fixed widget would not follow the chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(seen, order);
}

void Form3Test::keysEditTheTargetField_data()
{
    QTest::addColumn<QVariant>("stored"); // the "Henhou" the window restored; invalid: none
    QTest::addColumn<int>("pick");        // Combo1's index
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<QStringList>("before"); // Text1, Text2, Text3
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("beeps");

    const QVariant absent;
    const QVariant tenths(QStringLiteral("Wari"));
    const QVariant perCent(QStringLiteral("Per"));
    const QStringList filled = {QStringLiteral("995"), QStringLiteral("3"), QStringLiteral("20")};
    const QStringList empty = {QString(), QString(), QString()};
    // QFETCH needs the exact column types. The typed parameters turn brace lists and plain
    // literals into QStringList and QVariant before they are streamed into the row.
    auto row = [](const char *name, const QVariant &stored, int pick, const char *key,
                  const QStringList &before, const QStringList &after, int beeps) {
        QTest::newRow(name) << stored << pick << QString::fromLatin1(key) << before << after
                            << beeps;
    };

    row("with nothing picked a digit key changes no field", tenths, -1, "Command7_0", filled,
        filled, 0);
    row("with nothing picked the clear key changes no field", tenths, -1, "Command6", filled,
        filled, 0);
    row("with nothing picked the backspace key changes no field", tenths, -1, "Command5", filled,
        filled, 0);
    // Without a target there is nothing to find empty, so no beep is expected. The beep belongs to
    // a target field that is empty, as in the later amount row.
    row("with nothing picked the backspace key on empty fields is silent", tenths, -1, "Command5",
        empty, empty, 0);

    // The key with index 4 carries the digit 5, so "99" becomes "995".
    row("the amount entry appends the digit to Text1", tenths, 0, "Command7_4", {"99", "3", "20"},
        {"995", "3", "20"}, 0);
    row("the key with index 9 enters 0", tenths, 0, "Command7_9", {"1", "", ""}, {"10", "", ""}, 0);
    row("the amount entry clear key empties Text1 alone", tenths, 0, "Command6", filled,
        {"", "3", "20"}, 0);
    row("the amount entry backspace drops the last character of Text1", tenths, 0, "Command5",
        filled, {"99", "3", "20"}, 0);
    row("backspace on an empty amount beeps", tenths, 0, "Command5", empty, empty, 1);
    // The digit is added to the text as it stands. The currency sign is neither parsed nor
    // removed.
    row("digits are appended to a currency-formatted amount", tenths, 0, "Command7_0",
        {"￥995", "", ""}, {"￥9951", "", ""}, 0);
    // The character takes four bytes in UTF-8 and two UTF-16 units in a QString. Removing one unit
    // would leave half a surrogate pair behind, so both must go in one press.
    row("backspace drops a character outside the BMP whole", tenths, 0, "Command5",
        {"9\xF0\xA0\x80\x8B", "", ""}, {"9", "", ""}, 0);
    // "wari" selects no method, yet the digit arrives, because the method matters to the rate
    // entry and not to the amount.
    row("the amount entry works whatever method is stored", QStringLiteral("wari"), 0, "Command7_1",
        empty, {"2", "", ""}, 0);

    row("the rate entry with tenths stored appends to Text2", tenths, 1, "Command7_2", filled,
        {"995", "33", "20"}, 0);
    // Nothing stored is treated as tenths by selectMethod(), so the expected result equals that of
    // the row above.
    row("the rate entry with nothing stored appends to Text2", absent, 1, "Command7_2", filled,
        {"995", "33", "20"}, 0);
    row("the rate entry with tenths stored clears Text2 alone", tenths, 1, "Command6", filled,
        {"995", "", "20"}, 0);
    row("the rate entry with tenths stored backspaces Text2", tenths, 1, "Command5",
        {"995", "2.5", ""}, {"995", "2.", ""}, 0);
    // Only the target counts: Text1 and Text3 hold text, but Text2 is empty, so the press beeps.
    row("backspace on an empty tenths rate beeps", tenths, 1, "Command5", {"995", "", "20"},
        {"995", "", "20"}, 1);

    // A disabled line edit refuses the user's typing but still takes text set by code, so "20"
    // becomes "205" in the disabled field.
    row("the rate entry with per cent stored appends to the disabled Text3", perCent, 1,
        "Command7_4", filled, {"995", "3", "205"}, 0);
    row("the rate entry with per cent stored clears Text3 alone", perCent, 1, "Command6", filled,
        {"995", "3", ""}, 0);
    row("the rate entry with per cent stored backspaces Text3", perCent, 1, "Command5", filled,
        {"995", "3", "2"}, 0);
    row("backspace on an empty per-cent rate beeps", perCent, 1, "Command5", {"995", "3", ""},
        {"995", "3", ""}, 1);

    row("a stored method in the wrong case makes the rate digit keys do nothing",
        QStringLiteral("wari"), 1, "Command7_0", filled, filled, 0);
    row("an unknown stored method makes the rate clear key do nothing", QStringLiteral("Percent"),
        1, "Command6", filled, filled, 0);
    // An empty string is a valid variant and so differs from nothing stored: it selects no method.
    // With no target there is no beep, although the fields are empty.
    row("an empty stored method makes the rate backspace key silent", QStringLiteral(""), 1,
        "Command5", empty, empty, 0);

    // The decimal point takes its field from the method alone. Combo1 stands on the amount here,
    // and Text2 still goes from "3" to "3." while Text1 keeps its text.
    row("the decimal point follows tenths stored even with the amount entry picked", tenths, 0,
        "Command8", filled, {"995", "3.", "20"}, 0);
    // The point is added as it is, with no 0 put before it.
    row("the decimal point on an empty tenths rate gives a lone point", tenths, -1, "Command8",
        empty, {"", ".", ""}, 0);
    row("the decimal point with nothing stored goes to Text2", absent, -1, "Command8", empty,
        {"", ".", ""}, 0);
    row("the decimal point with per cent stored goes to Text3", perCent, 1, "Command8", filled,
        {"995", "3", "20."}, 0);
    row("a second decimal point in the tenths rate beeps", tenths, 1, "Command8", {"", "2.5", ""},
        {"", "2.5", ""}, 1);
    // A field that holds nothing but a point already counts as having one.
    row("a second decimal point in the per-cent rate beeps", perCent, 1, "Command8", {"", "", "."},
        {"", "", "."}, 1);
    // Text1 and Text3 both contain a point, but only the target, Text2, is searched, so the point
    // is accepted there.
    row("a point in the other rate field does not count", tenths, 1, "Command8", {"1.5", "", "1.5"},
        {"1.5", ".", "1.5"}, 0);
    row("the decimal point with an unknown stored method does nothing", QStringLiteral("Wari!"), 1,
        "Command8", filled, filled, 0);
    // 32767 is the default maximum length of a QLineEdit. The field stays unchanged when one more
    // character is offered, and the pad must report that with a beep.
    const QString full(32767, u'9'); // as much as a line edit holds
    row("a digit key on an amount the field cannot lengthen beeps", tenths, 0, "Command7_0",
        {full, "", ""}, {full, "", ""}, 1);
    row("the decimal point on a rate the field cannot lengthen beeps", tenths, 1, "Command8",
        {"", full, ""}, {"", full, ""}, 1);
}

void Form3Test::keysEditTheTargetField()
{
    QFETCH(QVariant, stored);
    QFETCH(int, pick);
    QFETCH(QString, keyName);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(int, beeps);

    selectMethod(stored);
    Form3 *pad = openPad();
    QVERIFY(pad);
    // The texts are set directly on the fields, so whatever differs afterwards was done by the one
    // key press below.
    m_host->setTexts(before);
    // For rows with -1 this changes nothing, since the pad opens with no pick.
    pad->Combo1->setCurrentIndex(pick);

    QPushButton *button = key(keyName);
    QVERIFY(button);
    // Command8 may be hidden here (its rule ignores the selector): click()
    // reaches it all the same.
    button->click();

    QCOMPARE(m_host->texts(), after);
    QCOMPARE(m_services->beeps, beeps);
    // Holds for every row: an editing key must not start a calculation, even when it changed a
    // field.
    QCOMPARE(m_host->calculations, 0);
}

void Form3Test::digitGoesToTheEndWhateverTheSelection()
{
    Form3 *pad = openPad();
    QVERIFY(pad);
    pad->Combo1->setCurrentIndex(0);
    m_host->Text1->setText(QStringLiteral("123"));
    // With "12" selected, an insert at the cursor would replace the selection and give "43". The
    // expected "1234" shows that the digit is appended to the whole text.
    m_host->Text1->setSelection(0, 2);
    pad->Command7[3]->click();
    QCOMPARE(m_host->Text1->text(), QStringLiteral("1234"));
    // An insert at the cursor would now give "51234" instead of "12345".
    m_host->Text1->setCursorPosition(0);
    pad->Command7[4]->click();
    QCOMPARE(m_host->Text1->text(), QStringLiteral("12345"));
}

// Four presses of the keys 1 to 4, with the selector or the method changed in between: 1 goes to
// Text2, 2 to Text3, 3 to Text1, and 4 nowhere because no method is left. A target remembered from
// an earlier press would put a digit in the wrong field.
void Form3Test::targetIsResolvedAtEveryPress()
{
    selectMethod(QStringLiteral("Wari"));
    Form3 *pad = openPad();
    QVERIFY(pad);
    pad->Combo1->setCurrentIndex(1);
    pad->Command7[0]->click();
    m_host->method = velkor::DiscountMethod::PerCent;
    pad->Command7[1]->click();
    pad->Combo1->setCurrentIndex(0);
    pad->Command7[2]->click();
    m_host->method = std::nullopt;
    pad->Combo1->setCurrentIndex(1);
    pad->Command7[3]->click();
    QCOMPARE(m_host->texts(),
             (QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
}

void Form3Test::mouseClicksOnTheKeysEnterDigits()
{
    selectMethod(QStringLiteral("Wari"));
    Form3 *pad = openPad();
    QVERIFY(pad);
    pad->Combo1->setCurrentIndex(0);
    // Indexes 8, 8 and 4 are the digits 9, 9 and 5.
    for (int index : {8, 8, 4}) {
        QTest::mouseClick(pad->Command7[static_cast<size_t>(index)], Qt::LeftButton);
    }
    // The pick must come before the click on Command8, because index 1 is what makes that key
    // visible to the mouse. The presses then enter 3, the point and 5, and backspace removes the
    // 5, which leaves "3.".
    pad->Combo1->setCurrentIndex(1);
    QTest::mouseClick(pad->Command7[2], Qt::LeftButton);
    QTest::mouseClick(pad->Command8, Qt::LeftButton);
    QTest::mouseClick(pad->Command7[4], Qt::LeftButton);
    QTest::mouseClick(pad->Command5, Qt::LeftButton);
    QCOMPARE(m_host->texts(),
             (QStringList{QStringLiteral("995"), QStringLiteral("3."), QString()}));
    QTest::mouseClick(pad->Command6, Qt::LeftButton);
    QCOMPARE(m_host->Text2->text(), QString());
}

void Form3Test::calculateKeyRunsTheCalculation()
{
    Form3 *pad = openPad();
    QVERIFY(pad);
    // The key is pressed once through mouse events and once through click(), and each press must
    // add exactly one calculation.
    QTest::mouseClick(pad->Command2, Qt::LeftButton);
    QCOMPARE(m_host->calculations, 1);
    pad->Command2->click();
    QCOMPARE(m_host->calculations, 2);
}

void Form3Test::enterClicksTheCalculateKey_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QStringList names = {QStringLiteral("Command2"), QStringLiteral("Command5"),
                         QStringLiteral("Command6"), QStringLiteral("Command8"),
                         QStringLiteral("Combo1")};
    for (int i = 0; i < 10; ++i) {
        names.append(QStringLiteral("Command7_%1").arg(i));
    }
    for (const QString &name : names) {
        // Return and the keypad's Enter have different key codes, so both are tried on each of the
        // 15 controls, which makes 30 rows. The keypad one carries KeypadModifier, which must not
        // be mistaken for a modifier such as Ctrl.
        QTest::addRow("Return with the focus on %s clicks Command2", qPrintable(name))
            << name << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::addRow("keypad Enter with the focus on %s clicks Command2", qPrintable(name))
            << name << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
}

void Form3Test::enterClicksTheCalculateKey()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    selectMethod(QStringLiteral("Wari"));
    Form3 *pad = openPad();
    QVERIFY(pad);
    pad->Combo1->setCurrentIndex(1); // rate entry: "." shows and digits would go to Text2
    pad->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(pad));
    auto *widget = pad->findChild<QWidget *>(focus);
    QVERIFY(widget);
    widget->setFocus(Qt::OtherFocusReason);
    // Guards the rows themselves: a hidden widget cannot take the focus, so the Command8 rows
    // would prove nothing without the rate entry picked above.
    QCOMPARE(QApplication::focusWidget(), widget);

    QTest::keyClick(widget, Qt::Key(key), modifiers);

    // Exactly one calculation: two would mean that the key press was handled twice on its way. The
    // checks below show that the focused digit or combo box did not also react.
    QCOMPARE(m_host->calculations, 1);
    QCOMPARE(m_host->texts(), (QStringList{QString(), QString(), QString()}));
    QCOMPARE(pad->Combo1->currentIndex(), 1);
}

void Form3Test::enterWithAModifierDoesNothing()
{
    Form3 *pad = openPad();
    QVERIFY(pad);
    pad->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(pad));
    pad->Command7[0]->setFocus(Qt::OtherFocusReason);
    // Ctrl is held and the focus is on a digit key, so neither the calculation nor any other
    // reaction to a plain Return may follow.
    QTest::keyClick(pad->Command7[0], Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(m_host->calculations, 0);
}

void Form3Test::spaceClicksTheFocusedKey()
{
    Form3 *pad = openPad();
    QVERIFY(pad);
    pad->Combo1->setCurrentIndex(0);
    pad->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(pad));
    pad->Command7[4]->setFocus(Qt::OtherFocusReason);
    // Space belongs to the focused button, unlike Enter: the key with index 4 enters 5, and the
    // default button Command2 stays unpressed.
    QTest::keyClick(pad->Command7[4], Qt::Key_Space);
    QCOMPARE(m_host->Text1->text(), QStringLiteral("5"));
    QCOMPARE(m_host->calculations, 0);
}

void Form3Test::decimalPointFollowsTheSelector()
{
    Form3 *pad = openPad();
    QVERIFY(pad);
    // isVisible() also needs every ancestor to be shown, so these checks mean something only
    // because openPad() has shown the pad.
    QVERIFY(!pad->Command8->isVisible());
    pad->Combo1->setCurrentIndex(1);
    QVERIFY(pad->Command8->isVisible());
    pad->Combo1->setCurrentIndex(0);
    QVERIFY(!pad->Command8->isVisible());
    pad->Combo1->setCurrentIndex(1);
    // No pick leaves the key as it is.
    pad->Combo1->setCurrentIndex(-1);
    QVERIFY(pad->Command8->isVisible());
}

void Form3Test::decimalPointFollowsAKeyboardPick()
{
    Form3 *pad = openPad();
    QVERIFY(pad);
    pad->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(pad));
    pad->Combo1->setFocus(Qt::TabFocusReason);
    // Down on the closed combo box steps to the next item: from -1 to index 0 here, and to index 1
    // on the second press.
    QTest::keyClick(pad->Combo1, Qt::Key_Down);
    QCOMPARE(pad->Combo1->currentText(), kAmountEntry);
    QVERIFY(!pad->Command8->isVisible());
    QTest::keyClick(pad->Combo1, Qt::Key_Down);
    QCOMPARE(pad->Combo1->currentText(), kRateEntry);
    QVERIFY(pad->Command8->isVisible());
}

void Form3Test::decimalPointFollowsThePointer_data()
{
    QTest::addColumn<QString>("over"); // a digit key, or "" for the bare surface
    for (int i = 0; i < 10; ++i) {
        QTest::addRow("moving over digit key %d catches up with an unreported pick", i)
            << QStringLiteral("Command7_%1").arg(i);
    }
    QTest::newRow("moving over the bare pad catches up with an unreported pick") << QString();
}

void Form3Test::decimalPointFollowsThePointer()
{
    QFETCH(QString, over);
    Form3 *pad = openPad();
    QVERIFY(pad);
    // The cast is needed because a Form3 pointer and a QPushButton pointer have no common type for
    // the conditional operator.
    QWidget *target = over.isEmpty() ? static_cast<QWidget *>(pad) : key(over);
    QVERIFY(target);
    // Near the top-left corner the pad has no control; a key's centre is its own.
    const QPoint first = over.isEmpty() ? QPoint(2, 2) : target->rect().center();
    // One pixel away from the first point, so that the second call is a real move and not a repeat
    // of the same position.
    const QPoint second = first + QPoint(1, 1);
    // Checks the chosen point itself: childAt() must find nothing on the bare surface and must
    // find a control for a digit key.
    QCOMPARE(pad->childAt(target->mapTo(pad, first)) == nullptr, over.isEmpty());

    {
        // Blocking the signals changes the index without telling the pad, so Command8 stays out of
        // date until the pointer moves. The block ends with the scope, before the move is sent.
        const QSignalBlocker quiet(pad->Combo1);
        pad->Combo1->setCurrentIndex(1);
    }
    QVERIFY(!pad->Command8->isVisible());
    QTest::mouseMove(target, first);
    // The check is retried because the move may reach the widget only after events have been
    // processed.
    QTRY_VERIFY(pad->Command8->isVisible());

    {
        const QSignalBlocker quiet(pad->Combo1);
        pad->Combo1->setCurrentIndex(0);
    }
    // Still visible although the amount is now picked, which proves that the next change comes
    // from the pointer and not from the selector.
    QVERIFY(pad->Command8->isVisible());
    QTest::mouseMove(target, second);
    QTRY_VERIFY(!pad->Command8->isVisible());
}

void Form3Test::placedAgainstTheMainWindow_data()
{
    QTest::addColumn<QPoint>("mainPosition"); // x < 0: that far from the screen's right edge
    QTest::addColumn<QSize>("mainSize");
    QTest::addColumn<QString>("side"); // right, left, or below (neither side has room)
    QTest::newRow("main window in the top-left corner")
        << QPoint(0, 0) << QSize(283, 269) << "right";
    QTest::newRow("main window in the middle") << QPoint(260, 180) << QSize(283, 269) << "right";
    QTest::newRow("main window at odd coordinates")
        << QPoint(37, 311) << QSize(283, 269) << "right";
    QTest::newRow("a wider main window moves the pad with its edge")
        << QPoint(100, 50) << QSize(401, 300) << "right";
    // Starting 300 px before the right edge and 283 px wide, the window leaves only 17 px on its
    // right, less the frame.
    QTest::newRow("no room on the right: flush on the main window's left")
        << QPoint(-300, 40) << QSize(283, 269) << "left";
    // A width of -40 means 40 px narrower than the screen. Starting at x = 20 on a screen that
    // begins at 0, the window leaves about 20 px on each side.
    QTest::newRow("no room on either side: below it, at the screen's right edge")
        << QPoint(20, 40) << QSize(-40, 269) << "below";
}

void Form3Test::placedAgainstTheMainWindow()
{
    QFETCH(QPoint, mainPosition);
    QFETCH(QSize, mainSize);
    QFETCH(QString, side);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (mainSize.width() < 0) {
        mainSize.setWidth(screen.width() + mainSize.width()); // that much narrower than the screen
    }
    if (mainPosition.x() < 0) {
        // left() + width() is one past the last column, so -300 puts the window's left edge
        // exactly 300 px before the end of the screen.
        mainPosition.setX(screen.left() + screen.width() + mainPosition.x());
    }
    m_host->window.setFixedSize(mainSize);
    m_host->window.move(mainPosition);
    Form3 *pad = openPad();
    QVERIFY(pad);
    const QRect main = m_host->window.frameGeometry();
    // A precondition: if the platform did not put the window where it was asked to, the row would
    // be testing a different position.
    QCOMPARE(main.topLeft(), mainPosition);
    const int padWidth = pad->frameGeometry().width();
    // QRect::right() and bottom() give the last pixel inside, hence the + 1. A frame from 0 that
    // is 283 px wide has right() 282, and the pad starts at 283.
    const QPoint expected = side == QLatin1String("right") ? QPoint(main.right() + 1, main.top())
                            : side == QLatin1String("left")
                                ? QPoint(main.left() - padWidth, main.top())
                                : QPoint(screen.right() + 1 - padWidth, main.bottom() + 1);
    QTRY_COMPARE(pad->frameGeometry().topLeft(), expected);
    // Asked again with the pad already in place, the calculation must give the same corner, so the
    // pad's own position must not influence it.
    QCOMPARE(pad->placementFor(&m_host->window), expected);
    QVERIFY(screen.contains(pad->frameGeometry()));
}

void Form3Test::placementIsNotRepeatedWhileOpen()
{
    m_host->window.move(40, 60);
    Form3 *pad = openPad();
    QVERIFY(pad);
    const QPoint placed = QPoint(m_host->window.frameGeometry().right() + 1, 60);
    QTRY_COMPARE(pad->frameGeometry().topLeft(), placed);

    m_host->window.move(120, 100);
    QTRY_COMPARE(m_host->window.frameGeometry().topLeft(), QPoint(120, 100));
    // A move that should not happen cannot be waited for, so the event loop gets 20 ms in which a
    // following pad would give itself away.
    QTest::qWait(20);
    QCOMPARE(pad->frameGeometry().topLeft(), placed);

    // The pad is hidden rather than closed, because closing would delete it. Showing it again must
    // not place it anew against the moved main window.
    pad->hide();
    pad->show();
    QVERIFY(QTest::qWaitForWindowExposed(pad));
    QCOMPARE(pad->frameGeometry().topLeft(), placed);
}

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(Form3Test)
#include "form3_test.moc"
