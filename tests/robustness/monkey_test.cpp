// Random event sequences on the real main window and pad: typed text of every
// kind, input-method commits, pastes, clicks of every button on every control,
// method and rounding picks, the pad's keys, and calculations. After every
// event the window must still keep its rules: one pick per choice, the rate
// field of the picked method usable and the other not, no rate over its
// limit, the picks in the store, and every calculation that did not beep
// exact and consistent.
//
// VELKOR_MONKEY_SEED replays one seed (printed at the start of each run);
// VELKOR_MONKEY_EVENTS sets the number of events per seed.

#include "discount_oracle.h"
#include "form1.h"
#include "form3.h"
#include "locale_number.h"
#include "main_window_fixture.h"
#include "recording_services.h"
#include "settings_store.h"
#include "settings_values.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

using velkor::DiscountMethod;
using velkor::ExactDecimal;
using velkor::Form1;
using velkor::Form3;
using velkor::LocaleNumbers;
using velkor::NumberRole;
using velkor::RoundingRule;
using velkor::SettingsSnapshot;
using velkor::SettingsStore;
using velkor::test::RecordingServices;

namespace {

constexpr int kDefaultEventsPerSeed = 2000;

const QString kTenthsLimit = QStringLiteral("10割までです。");
const QString kPerCentLimit = QStringLiteral("100％までです。");
const QString kPastePrompt = QStringLiteral("貼り付けますか？");

// Characters a user or an input method can produce, by kind.
const QString kKanji = QStringLiteral("割引金額計算円税込");
const QString kFullWidth = QStringLiteral("０１２３４５６７８９．，－＋￥");
const QString kBidiAndNul = QString(QChar(0)) + QStringLiteral("\u200f\u202e\u2066\u061c");

QString halfWidthKatakana()
{
    QString text;
    for (char16_t c = 0xff61; c <= 0xff9f; ++c) {
        text += QChar(c);
    }
    return text;
}

// Clipboard texts: the amounts as other programs and locales write them, and
// worse. Built once: one of them is a megabyte long.
const QStringList &clipboardTexts()
{
    static const QStringList texts = [] {
        QStringList list = {QString(),
                            QStringLiteral("0"),
                            QStringLiteral("995"),
                            QStringLiteral("12.5"),
                            QStringLiteral(" 1000 "),
                            QStringLiteral("-300"),
                            QStringLiteral("１２３４"),
                            QStringLiteral("abc"),
                            QStringLiteral("9\n9\n5"),
                            QStringLiteral("1") + kBidiAndNul + QStringLiteral("23")};
        for (const char *name : {"ja_JP", "en_US", "de_DE", "fr_FR", "ar_EG", "hi_IN", "de_CH"}) {
            const QLocale locale{QString::fromLatin1(name)};
            for (double value : {995.0, 1234567.5, -42.25, 0.0}) {
                list << locale.toCurrencyString(value) << locale.toString(value, 'f', 2);
            }
        }
        list << QString(1024 * 1024, u'7');
        QString junk;
        QRandomGenerator junkSource(1234);
        for (int i = 0; i < 300; ++i) {
            junk += QChar(static_cast<char16_t>(junkSource.bounded(0x10000)));
        }
        list << junk;
        return list;
    }();
    return texts;
}

// What the platform delivers for a double-click: a whole click, then the
// second press as a double-click and its release. QTest::mouseDClick alone
// sends only the second half.
void doubleClick(QWidget *widget, const QPoint &pos)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
}

QString decimalText(const ExactDecimal &value)
{
    return QString::fromStdString(value.toString());
}

} // namespace

class MonkeyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void monkey_data();
    void monkey();

private:
    // One run: the fixture's window, store and services double, driven by one
    // seed.
    struct Run;

    // Limit messages come wherever random typing takes a rate over its limit,
    // at moments no test can tell in advance, so they are left to the
    // double's default OK; each run checks every box's prompt itself instead.
    velkor::test::MainWindowFixture m_fixture{
        velkor::test::MainWindowFixture::UnansweredBoxes::Allow};
};

struct MonkeyTest::Run
{
    Run(quint32 seed, velkor::test::MainWindowFixture &fixture)
        : random(seed), services(fixture.services()), store(fixture.store()), form(fixture.window())
    {}

    QRandomGenerator random;
    RecordingServices &services;
    SettingsStore &store;
    LocaleNumbers numbers; // the window's reader: QLocale() when the window was made
    Form1 &form;
    std::deque<QString> recent; // the last events, for the failure message
    QString failure;
    // What the run exercised, printed at its end.
    int calculations = 0;
    int exactResults = 0;
    int limitBoxes = 0;
    int pastes = 0;

    int bounded(qsizetype n) { return static_cast<int>(random.bounded(static_cast<quint32>(n))); }
    bool chance(int percent) { return bounded(100) < percent; }
    template <typename T> T pick(const QList<T> &list) { return list.at(bounded(list.size())); }

    void note(const QString &event)
    {
        recent.push_back(event);
        if (recent.size() > 25) {
            recent.pop_front();
        }
    }

    void fail(const QString &what)
    {
        if (failure.isEmpty()) {
            failure = what;
        }
    }

    QList<QLineEdit *> fields() const
    {
        return {form.Text1, form.Text2, form.Text3, form.Text4, form.Text5};
    }
    // A field the user can type into now, focused as a click would focus it.
    QLineEdit *focusedField()
    {
        QList<QLineEdit *> enabled;
        for (QLineEdit *field : fields()) {
            if (field->isEnabled()) {
                enabled << field;
            }
        }
        QLineEdit *field = pick(enabled);
        field->setFocus(Qt::MouseFocusReason);
        return field;
    }

    QString randomText();
    void typeInto(QLineEdit *field);
    void editKey(QLineEdit *field);
    void commit(QLineEdit *field);
    void pasteOnSurface();
    void mouseOnControl();
    void pickOption();
    void enterNumber();
    void calculate();
    void padEvent();

    void expectCalculation(const std::function<void()> &trigger, const QString &how);
    void checkInvariants(bool isStoreRead);
};

QString MonkeyTest::Run::randomText()
{
    static const QString katakana = halfWidthKatakana();
    QString text;
    const int length = 1 + bounded(4);
    for (int i = 0; i < length; ++i) {
        switch (bounded(7)) {
        case 0:
            text += QChar(static_cast<char16_t>(0x20 + bounded(0x5f)));
            break;
        case 1:
        case 2:
            text += QChar(static_cast<char16_t>(u'0' + bounded(10)));
            break;
        case 3:
            text += u'.';
            break;
        case 4:
            text += kKanji.at(bounded(kKanji.size()));
            break;
        case 5:
            text += kFullWidth.at(bounded(kFullWidth.size()));
            break;
        default:
            text += chance(50) ? katakana.at(bounded(katakana.size()))
                               : QChar(static_cast<char16_t>(1 + bounded(31)));
            break;
        }
    }
    return text;
}

// Each character as its own key press, with the key a keyboard would report.
void MonkeyTest::Run::typeInto(QLineEdit *field)
{
    const QString text = randomText();
    note(QStringLiteral("type %1 into %2")
             .arg(text.toUtf8().toPercentEncoding(), field->objectName()));
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n') {
            continue; // Enter calculates: that is an event of its own
        }
        Qt::Key key = Qt::Key_unknown;
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            key = Qt::Key(QChar(c).toUpper().unicode());
        } else if (c == u'\b') {
            key = Qt::Key_Backspace;
        } else if (c == u'\t') {
            key = Qt::Key_Tab;
        } else if (c == u'\x1b') {
            key = Qt::Key_Escape;
        }
        QTest::sendKeyEvent(QTest::Click, field, key, QString(c), Qt::NoModifier);
    }
}

void MonkeyTest::Run::editKey(QLineEdit *field)
{
    struct EditKey
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *name;
    };
    static const QList<EditKey> keys = {
        {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
        {Qt::Key_Delete, Qt::NoModifier, "Delete"},
        {Qt::Key_Left, Qt::NoModifier, "Left"},
        {Qt::Key_Right, Qt::ShiftModifier, "Shift+Right"},
        {Qt::Key_Home, Qt::ShiftModifier, "Shift+Home"},
        {Qt::Key_End, Qt::NoModifier, "End"},
        {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
        {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
        {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
        {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
        {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
    };
    const EditKey key = pick(keys);
    if (key.key == Qt::Key_V) {
        // The platform clipboard, which Ctrl+V reads without the key filter.
        QGuiApplication::clipboard()->setText(chance(50) ? randomText()
                                                         : pick(clipboardTexts()).left(40));
    }
    note(QStringLiteral("%1 in %2").arg(QString::fromLatin1(key.name), field->objectName()));
    QTest::keyClick(field, key.key, key.modifiers);
}

void MonkeyTest::Run::commit(QLineEdit *field)
{
    const QString text = randomText();
    note(QStringLiteral("input method commits %1 to %2")
             .arg(text.toUtf8().toPercentEncoding(), field->objectName()));
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
}

// A press on the bare client area: only a right press with an empty amount
// offers the paste, and only OK pastes.
void MonkeyTest::Run::pasteOnSurface()
{
    const QStringList &texts = clipboardTexts();
    QWidget *surface = form.centralWidget();
    services.clipboard = pick(texts);
    // Mostly with the amount cleared first, as a user who means to paste does.
    const bool isCleared = chance(70);
    if (isCleared) {
        doubleClick(form.Text1, form.Text1->rect().center());
    }
    const bool isRight = chance(80);
    const bool isOk = chance(60);
    const bool isOffered = isRight && form.Text1->text().isEmpty();
    if (isOffered) {
        services.answerNextBox(isOk ? velkor::MbAnswerOk : velkor::MbAnswerCancel);
    }
    note(QStringLiteral("%1%2 press on the window, clipboard of %3 characters, answer %4")
             .arg(isCleared ? QStringLiteral("clear Text1, then ") : QString(),
                  isRight ? QStringLiteral("right") : QStringLiteral("left"))
             .arg(services.clipboard.size())
             .arg(isOk ? QStringLiteral("OK") : QStringLiteral("Cancel")));
    const QPoint bare(2, 2);
    if (surface->childAt(bare)) {
        fail(QStringLiteral("the test's bare point lies on a control"));
        return;
    }
    QTest::mouseClick(surface, isRight ? Qt::RightButton : Qt::LeftButton, {}, bare);

    const bool wasOffered =
        !services.boxes.isEmpty() && services.boxes.first().prompt == kPastePrompt;
    if (wasOffered != isOffered) {
        fail(QStringLiteral("paste offered: %1, expected %2").arg(wasOffered).arg(isOffered));
        return;
    }
    if (!isOffered) {
        return;
    }
    pastes += isOk ? 1 : 0;
    // OK puts the clipboard text in unfiltered, unless it is longer than a
    // line edit holds (refused whole rather than cut); a lone "0" is then
    // cleared like any other.
    const bool fits = services.clipboard.size() <= form.Text1->maxLength();
    QString expected = isOk && fits ? services.clipboard : QString();
    if (expected == u"0") {
        expected.clear();
    }
    if (form.Text1->text() != expected) {
        fail(QStringLiteral("after the paste Text1 holds %1 characters, expected %2")
                 .arg(form.Text1->text().size())
                 .arg(expected.size()));
    }
    // The refusal is the one paste that beeps; it is counted off here.
    const int refusalBeeps = isOk && !fits ? 1 : 0;
    if (services.beeps != refusalBeeps) {
        fail(QStringLiteral("a paste gave %1 beeps, expected %2")
                 .arg(services.beeps)
                 .arg(refusalBeeps));
    }
    services.beeps = 0;
}

// Clicks, double-clicks and right clicks on every control. Left clicks on the
// option buttons (picks) and on Calculate (calculations) are events of their
// own; here those get only right clicks, which do nothing.
void MonkeyTest::Run::mouseOnControl()
{
    const QList<QWidget *> controls = {form.Text1,   form.Text2,   form.Text3,    form.Text4,
                                       form.Text5,   form.Frame1,  form.Frame2,   form.Frame3,
                                       form.Frame4,  form.Label1,  form.Label2,   form.Label3,
                                       form.Label4,  form.Label6,  form.Command1, form.Option1,
                                       form.Option2, form.Option3, form.Option4};
    QWidget *control = pick(controls);
    const bool isRightOnly = control == form.Command1 || qobject_cast<QRadioButton *>(control);
    const int kind = isRightOnly ? 2 : bounded(3);
    note(QStringLiteral("%1 on %2")
             .arg(QStringList{"click", "double-click", "right click"}.at(kind),
                  control->objectName()));
    const QPoint middle = control->rect().center();
    switch (kind) {
    case 0:
        QTest::mouseClick(control, Qt::LeftButton, {}, middle);
        break;
    case 1:
        doubleClick(control, middle);
        break;
    default:
        QTest::mouseClick(control, Qt::RightButton, {}, middle);
        break;
    }
    // A context menu left open would take the events that follow.
    if (QWidget *popup = QApplication::activePopupWidget()) {
        popup->close();
    }
}

void MonkeyTest::Run::pickOption()
{
    QRadioButton *option =
        pick(QList<QRadioButton *>{form.Option1, form.Option2, form.Option3, form.Option4});
    const bool isDouble = chance(15);
    note(QStringLiteral("%1 %2").arg(isDouble ? "double-click" : "click", option->objectName()));
    if (isDouble) {
        doubleClick(option, option->rect().center());
    } else {
        QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
    }
    if (!option->isChecked()) {
        fail(option->objectName() + QStringLiteral(" is not selected after a click on it"));
    }
}

// What a user usually does: clear a field with a double-click and type a
// plausible number into it; now and then one over the rate's limit or longer
// than the calculation takes.
void MonkeyTest::Run::enterNumber()
{
    const bool isAmount = chance(50);
    QLineEdit *field = isAmount ? form.Text1 : form.Option1->isChecked() ? form.Text2 : form.Text3;
    QString number;
    if (isAmount) {
        const int digits = chance(5) ? 16 + bounded(4) : 1 + bounded(9);
        number += QChar(static_cast<char16_t>(u'1' + bounded(9)));
        for (int i = 1; i < digits; ++i) {
            number += QChar(static_cast<char16_t>(u'0' + bounded(10)));
        }
    } else {
        const int limit = field == form.Text2 ? 10 : 100;
        number = QString::number(bounded(chance(10) ? 3 * limit : limit + 1));
        if (chance(25)) {
            number += QStringLiteral(".") + QString::number(bounded(100));
        }
    }
    note(QStringLiteral("clear %1 and type %2").arg(field->objectName(), number));
    field->setFocus(Qt::MouseFocusReason);
    doubleClick(field, field->rect().center());
    QTest::keyClicks(field, number);
}

// Works out the expected outcome from the texts before the calculation, with
// the exact oracle, then runs it.
void MonkeyTest::Run::expectCalculation(const std::function<void()> &trigger, const QString &how)
{
    note(QStringLiteral("calculate (%1) with %2 / %3 / %4")
             .arg(how, form.Text1->text().left(40), form.Text2->text(), form.Text3->text()));
    const QString before1 = form.Text1->text();
    const QString before4 = form.Text4->text();
    const QString before5 = form.Text5->text();
    const bool isTenths = form.Option1->isChecked();
    const RoundingRule rounding =
        form.Option4->isChecked() ? RoundingRule::Truncate : RoundingRule::HalfUp;
    const std::optional<ExactDecimal> amount = numbers.read(before1, NumberRole::Amount);
    const std::optional<ExactDecimal> rate =
        numbers.read((isTenths ? form.Text2 : form.Text3)->text(), NumberRole::Rate);
    std::optional<velkor::test::OracleDiscount> expected;
    // A rate below zero is no discount and beeps like a non-number.
    if (amount && rate && !rate->isNegative()) {
        expected = velkor::test::oracleDiscount(
            amount->toString(), isTenths ? DiscountMethod::Tenths : DiscountMethod::PerCent,
            rate->toString(), rounding);
    }

    const int beepsBefore = services.beeps;
    ++calculations;
    trigger();
    const int beeps = services.beeps - beepsBefore;

    if (!expected) {
        if (beeps != 1) {
            fail(QStringLiteral("bad input gave %1 beeps").arg(beeps));
        }
        if (form.Text1->text() != before1 || form.Text4->text() != before4 ||
            form.Text5->text() != before5) {
            fail(QStringLiteral("a calculation that beeped changed the fields"));
        }
        return;
    }
    if (beeps != 0) {
        fail(QStringLiteral("a calculation of %1 beeped").arg(decimalText(*amount)));
        return;
    }
    const std::optional<ExactDecimal> shown1 = numbers.read(form.Text1->text());
    const std::optional<ExactDecimal> shown4 = numbers.read(form.Text4->text());
    const std::optional<ExactDecimal> shown5 = numbers.read(form.Text5->text());
    if (!shown1 || !shown4 || !shown5) {
        fail(QStringLiteral("a result does not read back: %1 / %2 / %3")
                 .arg(form.Text1->text(), form.Text4->text(), form.Text5->text()));
        return;
    }
    if (*shown1 != *amount) {
        fail(QStringLiteral("the amount changed from %1 to %2")
                 .arg(decimalText(*amount), decimalText(*shown1)));
    }
    if (*shown1 != *shown4 + *shown5) {
        fail(QStringLiteral("Text1 %1 is not Text4 %2 + Text5 %3")
                 .arg(decimalText(*shown1), decimalText(*shown4), decimalText(*shown5)));
    }
    ++exactResults;
    const std::optional<ExactDecimal> exact = ExactDecimal::fromString(expected->afterDiscount);
    if (!exact || *shown4 != *exact) {
        fail(QStringLiteral("Text4 %1, the exact result is %2")
                 .arg(decimalText(*shown4), QString::fromStdString(expected->afterDiscount)));
    }
}

void MonkeyTest::Run::calculate()
{
    switch (bounded(5)) {
    case 0:
        expectCalculation([this] { QTest::mouseClick(form.Command1, Qt::LeftButton); },
                          QStringLiteral("click on Command1"));
        break;
    case 1: {
        QLineEdit *field = focusedField();
        expectCalculation([field] { QTest::keyClick(field, Qt::Key_Return); },
                          QStringLiteral("Enter in ") + field->objectName());
        break;
    }
    case 2:
        // A menu shortcut needs its window to be the active one.
        form.activateWindow();
        QCoreApplication::processEvents();
        if (QApplication::activeWindow() == &form) {
            QLineEdit *field = focusedField();
            expectCalculation([field] { QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier); },
                              QStringLiteral("Ctrl+K in ") + field->objectName());
            break;
        }
        [[fallthrough]];
    case 3:
        expectCalculation([this] { form.keisan->trigger(); }, QStringLiteral("keisan"));
        break;
    default:
        if (Form3 *pad = form.pad()) {
            expectCalculation([pad] { QTest::mouseClick(pad->Command2, Qt::LeftButton); },
                              QStringLiteral("the pad's Command2"));
        } else {
            expectCalculation([this] { form.keisan->trigger(); }, QStringLiteral("keisan"));
        }
        break;
    }
}

void MonkeyTest::Run::padEvent()
{
    Form3 *pad = form.pad();
    if (!pad || chance(10)) {
        if (pad && chance(50)) {
            note(QStringLiteral("close the pad"));
            pad->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return;
        }
        note(QStringLiteral("open the pad (sujinyu)"));
        form.sujinyu->trigger();
        if (!form.pad() || !form.pad()->isVisible()) {
            fail(QStringLiteral("sujinyu did not show the pad"));
        }
        return;
    }
    switch (bounded(7)) {
    case 0:
    case 1:
    case 2: {
        const int index = bounded(10);
        note(QStringLiteral("pad digit key %1").arg(index));
        QTest::mouseClick(pad->Command7.at(index), Qt::LeftButton);
        break;
    }
    case 3:
        note(QStringLiteral("pad ←"));
        QTest::mouseClick(pad->Command5, Qt::LeftButton);
        break;
    case 4:
        note(QStringLiteral("pad AC"));
        QTest::mouseClick(pad->Command6, Qt::LeftButton);
        break;
    case 5:
        // The point key can be pressed only while it shows.
        if (pad->Command8->isVisible()) {
            note(QStringLiteral("pad ."));
            QTest::mouseClick(pad->Command8, Qt::LeftButton);
        } else {
            note(QStringLiteral("pointer over a pad digit key"));
            QTest::mouseMove(pad->Command7.at(bounded(10)));
        }
        break;
    default: {
        const bool isDown = chance(60);
        note(QStringLiteral("pad selector %1").arg(isDown ? "Down" : "Up"));
        QTest::keyClick(pad->Combo1, isDown ? Qt::Key_Down : Qt::Key_Up);
        QTest::mouseMove(pad, QPoint(2, 2));
        break;
    }
    }
}

void MonkeyTest::Run::checkInvariants(bool isStoreRead)
{
    if (form.Option1->isChecked() == form.Option2->isChecked()) {
        fail(QStringLiteral("Option1 and Option2 are both %1")
                 .arg(form.Option1->isChecked() ? "selected" : "clear"));
    }
    if (form.Option3->isChecked() == form.Option4->isChecked()) {
        fail(QStringLiteral("Option3 and Option4 are both %1")
                 .arg(form.Option3->isChecked() ? "selected" : "clear"));
    }
    const bool isTenths = form.Option1->isChecked();
    const QList<QWidget *> tenths = {form.Frame2, form.Text2, form.Label2};
    const QList<QWidget *> perCent = {form.Frame3, form.Text3, form.Label3};
    for (QWidget *widget : tenths) {
        if (widget->isEnabled() != isTenths) {
            fail(widget->objectName() + QStringLiteral(" enabled does not match the method"));
        }
    }
    for (QWidget *widget : perCent) {
        if (widget->isEnabled() == isTenths) {
            fail(widget->objectName() + QStringLiteral(" enabled does not match the method"));
        }
    }

    const ExactDecimal ten = ExactDecimal::fromInteger(10);
    const ExactDecimal hundred = ExactDecimal::fromInteger(100);
    if (const auto rate = numbers.read(form.Text2->text(), NumberRole::Rate); rate && *rate > ten) {
        fail(QStringLiteral("Text2 holds %1").arg(form.Text2->text()));
    }
    if (const auto rate = numbers.read(form.Text3->text(), NumberRole::Rate);
        rate && *rate > hundred) {
        fail(QStringLiteral("Text3 holds %1").arg(form.Text3->text()));
    }
    if (form.Text1->text() == u"0") {
        fail(QStringLiteral("Text1 holds a lone 0"));
    }

    // The store started empty, so what it reads is always the last pick (or
    // the designed selection before any).
    if (isStoreRead) {
        const SettingsSnapshot stored = store.snapshot();
        if (velkor::settings_values::methodOf(stored.method) !=
            (isTenths ? DiscountMethod::Tenths : DiscountMethod::PerCent)) {
            fail(QStringLiteral("stored Henhou is %1").arg(stored.method.text));
        }
        if (velkor::settings_values::roundingOf(stored.rounding) !=
            (form.Option3->isChecked() ? RoundingRule::HalfUp : RoundingRule::Truncate)) {
            fail(QStringLiteral("stored Shosho is %1").arg(stored.rounding.text));
        }
    }

    for (const RecordingServices::Box &box : services.boxes) {
        limitBoxes += box.prompt == kTenthsLimit || box.prompt == kPerCentLimit ? 1 : 0;
        if (box.prompt != kTenthsLimit && box.prompt != kPerCentLimit &&
            box.prompt != kPastePrompt) {
            fail(QStringLiteral("unexpected message box: ") + box.prompt);
        }
    }
}

// The offscreen platform says so each time the pad comes forward; thousands
// of those would hide the seeds and the figures of each run.
QtMessageHandler g_previousHandler = nullptr;

void dropRaiseWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message == u"This plugin does not support raise()") {
        return;
    }
    g_previousHandler(type, context, message);
}

void MonkeyTest::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(dropRaiseWarnings);
    qInfo("replay a row with VELKOR_MONKEY_SEED=<seed>; VELKOR_MONKEY_EVENTS sets its length");
}

// The row's locale is pinned before the window is made; the screen is a
// fixed 1920 by 1080, whatever the platform has.
void MonkeyTest::init()
{
    QFETCH(QString, locale);
    m_fixture.setUp(locale);
    m_fixture.services().screenTwips = QSize(1920 * 15, 1080 * 15);
}

void MonkeyTest::cleanup()
{
    m_fixture.tearDown();
}

void MonkeyTest::monkey_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("events");

    bool isNumber = false;
    int events = qEnvironmentVariableIntValue("VELKOR_MONKEY_EVENTS", &isNumber);
    if (!isNumber || events <= 0) {
        events = kDefaultEventsPerSeed;
    }
    const QByteArray replay = qgetenv("VELKOR_MONKEY_SEED");
    if (!replay.isEmpty()) {
        const QString locale =
            qEnvironmentVariable("VELKOR_MONKEY_LOCALE", QStringLiteral("ja_JP"));
        QTest::addRow("seed %s in %s replayed", replay.constData(), qPrintable(locale))
            << replay.toUInt() << locale << events;
        return;
    }
    // A locale of each kind: yen without decimals, dollars with them, a comma
    // as decimal separator, narrow spaces in groups, Arabic digits.
    const char *locales[] = {"ja_JP", "en_US", "de_DE", "fr_FR", "ar_EG"};
    for (quint32 seed = 1; seed <= 5; ++seed) {
        const char *locale = locales[seed - 1];
        QTest::addRow("seed %u in %s: %d random events keep every rule", seed, locale, events)
            << seed << QString::fromLatin1(locale) << events;
    }
}

void MonkeyTest::monkey()
{
    QFETCH(quint32, seed);
    QFETCH(QString, locale);
    QFETCH(int, events);
    qInfo("VELKOR_MONKEY_SEED=%u VELKOR_MONKEY_LOCALE=%s, %d events", seed, qPrintable(locale),
          events);

    auto run = std::make_unique<Run>(seed, m_fixture);
    run->form.show();
    run->form.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&run->form));

    int done = 0;
    for (; done < events && run->failure.isEmpty(); ++done) {
        run->services.clear();
        const int roll = run->bounded(100);
        const bool isPasteEvent = roll >= 25 && roll < 31;
        if (roll < 14) {
            run->typeInto(run->focusedField());
        } else if (roll < 20) {
            run->editKey(run->focusedField());
        } else if (roll < 25) {
            run->commit(run->focusedField());
        } else if (isPasteEvent) {
            run->pasteOnSurface();
        } else if (roll < 43) {
            run->mouseOnControl();
        } else if (roll < 51) {
            run->pickOption();
        } else if (roll < 63) {
            run->enterNumber();
        } else if (roll < 75) {
            run->calculate();
        } else {
            run->padEvent();
        }
        if (run->failure.isEmpty() && run->services.beeps != 0 && roll < 63) {
            // Rejected keys and clicks vanish silently.
            run->fail(QStringLiteral("%1 beeps").arg(run->services.beeps));
        }
        for (const RecordingServices::Box &box : run->services.boxes) {
            if (box.prompt == kPastePrompt && !isPasteEvent) {
                run->fail(QStringLiteral("a paste was offered outside the bare window"));
            }
        }
        // Reading the store is the slowest check: after every pick, which
        // writes it, and now and then after anything else.
        const bool isPick = roll >= 43 && roll < 51;
        run->checkInvariants(isPick || done % 20 == 0 || done + 1 == events);
    }
    if (!run->failure.isEmpty()) {
        QStringList lines;
        for (const QString &event : run->recent) {
            lines << QStringLiteral("  ") + event;
        }
        QFAIL(qPrintable(QStringLiteral("seed %1, event %2: %3\nlast events:\n%4")
                             .arg(seed)
                             .arg(done)
                             .arg(run->failure, lines.join(u'\n'))));
    }
    qInfo("seed %u: %d events, no rule broken; %d calculations, %d of them with a result, "
          "%d limit messages, %d pastes",
          seed, done, run->calculations, run->exactResults, run->limitBoxes, run->pastes);
    if (Form3 *pad = run->form.pad()) {
        pad->close();
    }
    run.reset();
    m_fixture.destroyWindow();
}

QTEST_MAIN(MonkeyTest)
#include "monkey_test.moc"
