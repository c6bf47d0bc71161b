// What assistive tools see of both windows: every control's accessible name
// and description, the labels tied to the fields they name, and the results
// announced when a calculation rewrites them. Real widgets on the offscreen
// platform; the interfaces asked are Qt's own, as a screen reader gets them.

#include "exact_decimal.h"
#include "form1.h"
#include "form3.h"
#include "locale_number.h"
#include "main_window_accessibility.h"
#include "main_window_fixture.h"
#include "recording_bridge.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using velkor::ExactDecimal;
using velkor::Form1;
using velkor::Form3;
using velkor::LocaleNumbers;
using velkor::test::SeenAccessibilityEvent;
using velkor::test::seenAccessibilityEvents;

namespace {

// Expected amounts go through the program's own LocaleNumbers, built anew on each call. Call it
// from a test body, after init() has run setUp() with ja_JP, and not from a _data function, which
// Qt Test runs before init().
QString currency(std::int64_t value)
{
    return LocaleNumbers().currency(ExactDecimal::fromInteger(value));
}

// A widget without an accessible interface yields an empty text, so the caller's comparison fails
// rather than crashing. Qt owns the interface, so it is not deleted here.
QString accessibleText(QWidget *widget, QAccessible::Text which)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(which) : QString();
}

} // namespace

// Qt Test runs each _data function once, before init(), so those functions read only the static
// control tables and literals. Windows are made on demand by shownForm() and openPad() inside the
// test bodies, and every data row gets its own init() and cleanup().
class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsAreNamedInJapanese_data();
    void controlsAreNamedInJapanese();
    void everyControlHasANameAndADescription_data();
    void everyControlHasANameAndADescription();
    void labelsNameTheirFields_data();
    void labelsNameTheirFields();
    void resultsAreAnnouncedAfterACalculation_data();
    void resultsAreAnnouncedAfterACalculation();
    void badInputAnnouncesNothing();
    void describingAgainAnnouncesOnce();

private:
    Form1 &shownForm();
    Form3 *openPad();
    QWidget *control(const QString &window, const QString &name);

    velkor::test::MainWindowFixture m_fixture;
};

// A box nobody queued an answer for fails the test.
void AccessibilityTest::init()
{
    m_fixture.setUp(QStringLiteral("ja_JP"));
    // The list is reached through a free function and is not part of the fixture, so events left
    // from the row before are dropped here.
    seenAccessibilityEvents().clear();
}

// Qt Test calls this even when a row failed, so a QVERIFY that returns early from a test body
// needs no clean-up of its own.
void AccessibilityTest::cleanup()
{
    m_fixture.tearDown();
}

// Described before it is first shown, as the program does, and active.
Form1 &AccessibilityTest::shownForm()
{
    // Later calls in the same row skip the whole block, so describeForAccessibility() runs once
    // per window here. describingAgainAnnouncesOnce() depends on that: its own call has to be the
    // second one.
    if (!m_fixture.hasWindow()) {
        Form1 &window = m_fixture.window();
        velkor::describeForAccessibility(window);
        window.show();
        window.activateWindow();
        // Only a warning, because QVERIFY leaves by a plain return and cannot be used in a
        // function that returns a reference. The test goes on with the inactive window.
        if (!QTest::qWaitForWindowActive(&window)) {
            qWarning("the main window did not become active");
        }
    }
    return m_fixture.window();
}

Form3 *AccessibilityTest::openPad()
{
    // Called for its effect: the main window must be described and shown before the pad is opened.
    // The result may be null, which callers check.
    shownForm();
    return m_fixture.openPad();
}

QWidget *AccessibilityTest::control(const QString &window, const QString &name)
{
    // findChild() searches descendants only, so a window's own name is matched separately and
    // gives the window itself. A null result means that the pad did not open or that no child has
    // this name.
    if (window == QLatin1String("Form3")) {
        Form3 *pad = openPad();
        if (!pad) {
            return nullptr;
        }
        return name == QLatin1String("Form3") ? pad : pad->findChild<QWidget *>(name);
    }
    Form1 &form = shownForm();
    return name == QLatin1String("Form1") ? &form : form.findChild<QWidget *>(name);
}

void AccessibilityTest::controlsAreNamedInJapanese_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");

    const auto row = [](const char *window, const char *name, const QString &accessibleName) {
        QTest::addRow("%s %s is read as %s", window, name, qPrintable(accessibleName))
            << QString::fromLatin1(window) << QString::fromLatin1(name) << accessibleName;
    };
    // A window is read by its title.
    row("Form1", "Form1", QStringLiteral("Velkor"));
    // Each control and top menu as its window's table names it: by a name of
    // its own, else by its caption, or a field by its label's.
    const auto table = Form1::controlTable();
    // The later assignments win: the caption is the starting value, an accessibleName replaces it,
    // and a label's caption is used only for a line edit without an accessibleName.
    for (const velkor::Form1Control &entry : table) {
        QString spoken = QString::fromUtf16(entry.caption);
        if (entry.accessibleName) {
            spoken = QString::fromUtf16(entry.accessibleName);
        }
        // Label and field are paired by pointer to member: labelledField holds the same Form1
        // member as the field's own entry. get_if gives null for an entry that is not a line edit,
        // which rules it out before the pointer is read.
        for (const velkor::Form1Control &label : table) {
            const auto *field = std::get_if<QLineEdit * Form1::*>(&entry.member);
            if (!entry.accessibleName && field && label.labelledField == *field) {
                spoken = QString::fromUtf16(label.caption);
            }
        }
        row("Form1", entry.name, spoken);
    }
    // Menu entries without an accessibleName get no row here.
    for (const velkor::Form1MenuEntry &entry : Form1::menuTable()) {
        if (entry.accessibleName) {
            row("Form1", entry.name, QString::fromUtf16(entry.accessibleName));
        }
    }
    row("Form3", "Form3", QStringLiteral("数字入力盤"));
    // There is no fallback to a caption as for Form1, so each entry of this table has to carry its
    // own accessibleName.
    for (const velkor::Form3Control &entry : Form3::controlTable()) {
        row("Form3", entry.name, QString::fromUtf16(entry.accessibleName));
    }
}

void AccessibilityTest::controlsAreNamedInJapanese()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);

    QWidget *widget = control(window, name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(accessibleText(widget, QAccessible::Name), accessibleName);
}

void AccessibilityTest::everyControlHasANameAndADescription_data()
{
    QTest::addColumn<QString>("window");
    QTest::addRow("every control of the main window and its menus") << QStringLiteral("Form1");
    QTest::addRow("every key of the pad and its selector") << QStringLiteral("Form3");
}

// Also catches a control added later without a name: it would be read out
// by its kind alone ("edit", "push button").
void AccessibilityTest::everyControlHasANameAndADescription()
{
    QFETCH(QString, window);

    QList<QWidget *> widgets;
    if (window == QLatin1String("Form3")) {
        Form3 *pad = openPad();
        QVERIFY(pad);
        // Direct children only, so that widgets nested inside a control, such as the inner parts
        // of a combo box, are not held to the rule. findChildren() leaves out the pad itself,
        // hence the prepend.
        widgets = pad->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        widgets.prepend(pad);
    } else {
        Form1 &form = shownForm();
        // This search is recursive, so controls nested inside others are included. The window and
        // its two menus lie outside the central widget and are added by hand, as a further top
        // menu would have to be.
        widgets = form.centralWidget()->findChildren<QWidget *>();
        widgets << &form << form.sosa << form.helps;
    }
    // Guards against an empty pass: with no widgets found, the loop below would check nothing and
    // succeed.
    QVERIFY(widgets.size() > 10);

    for (QWidget *widget : std::as_const(widgets)) {
        const QString name = accessibleText(widget, QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(widget->objectName()));
        // In a caption the ampersand marks the mnemonic letter; it must not reach the spoken name.
        QVERIFY2(!name.contains(u'&'),
                 qPrintable(widget->objectName() + QStringLiteral(": ") + name));
        QVERIFY2(!accessibleText(widget, QAccessible::Description).isEmpty(),
                 qPrintable(widget->objectName()));
    }
}

void AccessibilityTest::labelsNameTheirFields_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("field");
    const auto table = Form1::controlTable();
    for (const velkor::Form1Control &label : table) {
        // Gives one row per label and field pair, matched by member pointer as in
        // controlsAreNamedInJapanese_data(). A label with no labelledField is skipped.
        for (const velkor::Form1Control &field : table) {
            const auto *member = std::get_if<QLineEdit * Form1::*>(&field.member);
            if (label.labelledField && member && *member == label.labelledField) {
                QTest::addRow("%s labels %s", label.name, field.name)
                    << QString::fromLatin1(label.name) << QString::fromLatin1(field.name);
            }
        }
    }
}

void AccessibilityTest::labelsNameTheirFields()
{
    QFETCH(QString, label);
    QFETCH(QString, field);

    Form1 &form = shownForm();
    auto *labelWidget = form.findChild<QLabel *>(label);
    auto *fieldWidget = form.findChild<QLineEdit *>(field);
    QVERIFY(labelWidget && fieldWidget);
    QCOMPARE(labelWidget->buddy(), fieldWidget);

    // The field's accessible reports the label as the one labelling it.
    QAccessibleInterface *fieldIface = QAccessible::queryAccessibleInterface(fieldWidget);
    // Qt caches one interface per object, so the pointer comparison in the loop below identifies
    // the label reliably.
    QAccessibleInterface *labelIface = QAccessible::queryAccessibleInterface(labelWidget);
    QVERIFY(fieldIface && labelIface);
    bool isLabelled = false;
    const auto relations = fieldIface->relations(QAccessible::Label);
    for (const auto &relation : relations) {
        isLabelled = isLabelled || relation.first == labelIface;
    }
    QVERIFY(isLabelled);
    QCOMPARE(fieldIface->text(QAccessible::Name), labelWidget->text());
}

void AccessibilityTest::resultsAreAnnouncedAfterACalculation_data()
{
    QTest::addColumn<bool>("isPerCent");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("rate");
    // Results are kept as integers and turned into text in the test body, where the fixture's
    // locale setup has been done.
    QTest::addColumn<qint64>("after");
    QTest::addColumn<qint64>("discount");

    // 995 less 3 tenths is 696.5, shown as 697. The discount is 298, so the two add up to 995;
    // rounding 298.5 half up would give 299 and a sum of 996.
    QTest::addRow("995 at 3 tenths announces 697 and 298 once each")
        << false << "995"
        << "3" << qint64(697) << qint64(298);
    QTest::addRow("1000 at 15 per cent announces 850 and 150 once each")
        << true << "1000"
        << "15" << qint64(850) << qint64(150);
}

void AccessibilityTest::resultsAreAnnouncedAfterACalculation()
{
    QFETCH(bool, isPerCent);
    QFETCH(QString, amount);
    QFETCH(QString, rate);
    QFETCH(qint64, after);
    QFETCH(qint64, discount);

    Form1 &form = shownForm();
    // The tenths row clicks nothing and relies on the window starting with that choice.
    if (isPerCent) {
        QTest::mouseClick(form.Option2, Qt::LeftButton);
    }
    form.Text1->setText(amount);
    (isPerCent ? form.Text3 : form.Text2)->setText(rate);

    // Filling in the inputs and choosing the option can raise events too. Clearing last, just
    // before the click, leaves only those of the calculation.
    seenAccessibilityEvents().clear();
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QCoreApplication::processEvents();

    // Each result announces once, with the text it shows.
    const auto values = [](const QString &name) {
        // Repeats are kept, so a result announced twice gives a list of two and fails the
        // comparison with a single-entry list.
        QStringList announced;
        for (const SeenAccessibilityEvent &event : std::as_const(seenAccessibilityEvents())) {
            if (event.objectName == name && event.type == QAccessible::ValueChanged) {
                announced << event.value;
            }
        }
        return announced;
    };
    QCOMPARE(form.Text4->text(), currency(after));
    QCOMPARE(form.Text5->text(), currency(discount));
    QCOMPARE(values(QStringLiteral("Text4")), QStringList{currency(after)});
    QCOMPARE(values(QStringLiteral("Text5")), QStringList{currency(discount)});
}

void AccessibilityTest::badInputAnnouncesNothing()
{
    Form1 &form = shownForm();
    form.Text1->setText(QStringLiteral("995"));
    form.Text2->clear();

    seenAccessibilityEvents().clear();
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QCoreApplication::processEvents();

    // The single beep shows that the click reached the program and was refused. Without this
    // check, a click that did nothing at all would pass as silence.
    QCOMPARE(m_fixture.services().beeps, 1);
    // Other event types may occur, since a click can move the focus; only a changed value counts
    // as an announcement.
    for (const SeenAccessibilityEvent &event : std::as_const(seenAccessibilityEvents())) {
        QVERIFY2(event.type != QAccessible::ValueChanged, qPrintable(event.objectName));
    }
}

void AccessibilityTest::describingAgainAnnouncesOnce()
{
    Form1 &form = shownForm();
    // The second description of the same window, after the one in shownForm().
    velkor::describeForAccessibility(form);
    form.Text1->setText(QStringLiteral("995"));
    form.Text2->setText(QStringLiteral("3"));

    seenAccessibilityEvents().clear();
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QCoreApplication::processEvents();

    int announcements = 0;
    for (const SeenAccessibilityEvent &event : std::as_const(seenAccessibilityEvents())) {
        announcements += event.type == QAccessible::ValueChanged ? 1 : 0;
    }
    // One each for Text4 and Text5. If describing again doubled the announcements there would be
    // four. The count is not filtered by object, so a value change from any other control fails it
    // too.
    QCOMPARE(announcements, 2);
}

// Supplies main() with a QApplication, which the widgets need. The .moc include has to follow the
// class, because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
