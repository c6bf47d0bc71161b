#include "form3.h"

#include "app_icon.h"
#include "services.h"
#include "settings_store.h"
#include "twips_font.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace velkor {

namespace {

const QString kAmountEntry = QStringLiteral("金額の入力");
const QString kRateEntry = QStringLiteral("割引率の入力");

// The client area the controls below were laid out in.
constexpr QSize kClientTwips{2235, 2370};

enum class ControlKind { Selector, Calculate, Backspace, Clear, Digit, DecimalPoint };

struct PadControl
{
    ControlKind kind;
    int index; // digit keys only: the index within Command7
    const char16_t *caption;
    QRect twips;
    int tabIndex;
    // What a screen reader says: the captions "←" and "AC" say nothing read
    // aloud, and "計算(&K)" would be read with its access key.
    const char16_t *accessibleName;
    const char16_t *accessibleDescription;
};

// The pad's controls: a calculator block with 7 8 9 on top, "AC" and "←" on
// the right, 0 and "." under 2 and 3, and the wide Calculate key at the
// bottom.
const PadControl kControls[] = {
    {ControlKind::Selector,
     -1,
     u"",
     {360, 120, 1455, 300},
     14,
     u"入力先",
     u"数字を入れる欄を選びます：金額の入力か割引率の入力"},
    {ControlKind::DecimalPoint,
     -1,
     u".",
     {1200, 1560, 375, 375},
     13,
     u"小数点",
     u"割引率に小数点を入れます"},
    {ControlKind::Digit, 9, u"0", {840, 1560, 375, 375}, 12, u"0", u"数字の0を入れます"},
    {ControlKind::Digit, 8, u"9", {1200, 480, 375, 375}, 11, u"9", u"数字の9を入れます"},
    {ControlKind::Digit, 7, u"8", {840, 480, 375, 375}, 10, u"8", u"数字の8を入れます"},
    {ControlKind::Digit, 6, u"7", {480, 480, 375, 375}, 9, u"7", u"数字の7を入れます"},
    {ControlKind::Digit, 5, u"6", {1200, 840, 375, 375}, 8, u"6", u"数字の6を入れます"},
    {ControlKind::Digit, 4, u"5", {840, 840, 375, 375}, 7, u"5", u"数字の5を入れます"},
    {ControlKind::Digit, 3, u"4", {480, 840, 375, 375}, 6, u"4", u"数字の4を入れます"},
    {ControlKind::Digit, 2, u"3", {1200, 1200, 375, 375}, 5, u"3", u"数字の3を入れます"},
    {ControlKind::Digit, 1, u"2", {840, 1200, 375, 375}, 4, u"2", u"数字の2を入れます"},
    {ControlKind::Digit, 0, u"1", {480, 1200, 375, 375}, 3, u"1", u"数字の1を入れます"},
    {ControlKind::Clear,
     -1,
     u"AC",
     {1680, 840, 375, 375},
     2,
     u"全部消す",
     u"選んだ欄の中身を全部消します"},
    {ControlKind::Backspace,
     -1,
     u"←",
     {1680, 1200, 375, 375},
     1,
     u"一文字消す",
     u"選んだ欄の最後の一文字を消します"},
    {ControlKind::Calculate,
     -1,
     u"計算(&K)",
     {480, 1920, 1335, 375},
     0,
     u"計算",
     u"割引後の金額と割引額を計算します"},
};

// The digit each key enters, kept apart from the button captions: some
// desktops rewrite captions to add access keys ("&1"), and that must never
// reach the field.
constexpr char16_t kDigits[10] = {u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u'0'};

// The outer frame as the window system has it now. QWidget::frameGeometry()
// keeps the frame size it saw at the last move or resize, which can predate
// the window manager's frame; the native window asks afresh.
QRect outerFrame(const QWidget *window)
{
    if (const QWindow *handle = window->windowHandle(); handle && window->isVisible()) {
        return handle->frameGeometry();
    }
    return window->frameGeometry();
}

QString withoutLastCharacter(const QString &text)
{
    // A character outside the Basic Multilingual Plane is two UTF-16 units;
    // dropping only one would leave half a character behind.
    qsizetype count = 1;
    if (text.size() >= 2 && text.back().isLowSurrogate() &&
        text.at(text.size() - 2).isHighSurrogate()) {
        count = 2;
    }
    return text.first(text.size() - count);
}

} // namespace

Form3::Form3(const PadHost &host, SettingsStore &store, Services &services, QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_host(host), m_store(store), m_services(services)
{
    setObjectName(QStringLiteral("Form3"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("数字入力盤"));
    setAccessibleName(QStringLiteral("数字入力盤"));
    setAccessibleDescription(QStringLiteral("金額や割引率を数字のキーで入力します"));
    setWindowIcon(appIcon());
    // Moving over the bare surface runs the decimal point rule.
    setMouseTracking(true);

    // One conversion for the whole layout, the same as the main window's.
    const TwipsScale scale = twipsScaleForFont(QApplication::font());
    setFixedSize(scale.toPixels(kClientTwips));

    std::vector<std::pair<int, QWidget *>> tabOrder;
    for (const PadControl &entry : kControls) {
        QWidget *control = nullptr;
        if (entry.kind == ControlKind::Selector) {
            Combo1 = new QComboBox(this);
            Combo1->setObjectName(QStringLiteral("Combo1"));
            Combo1->setEditable(false);
            Combo1->addItems({kAmountEntry, kRateEntry});
            // addItems picks the first item; the pad opens with nothing picked.
            Combo1->setCurrentIndex(-1);
            control = Combo1;
        } else {
            auto *button = new QPushButton(QString::fromUtf16(entry.caption), this);
            button->setAutoDefault(false);
            switch (entry.kind) {
            case ControlKind::Calculate:
                Command2 = button;
                button->setObjectName(QStringLiteral("Command2"));
                connect(button, &QPushButton::clicked, this, &Form3::Command2_Click);
                break;
            case ControlKind::Backspace:
                Command5 = button;
                button->setObjectName(QStringLiteral("Command5"));
                connect(button, &QPushButton::clicked, this, &Form3::Command5_Click);
                break;
            case ControlKind::Clear:
                Command6 = button;
                button->setObjectName(QStringLiteral("Command6"));
                connect(button, &QPushButton::clicked, this, &Form3::Command6_Click);
                break;
            case ControlKind::DecimalPoint:
                Command8 = button;
                button->setObjectName(QStringLiteral("Command8"));
                button->hide();
                connect(button, &QPushButton::clicked, this, &Form3::Command8_Click);
                break;
            case ControlKind::Digit: {
                const int index = entry.index;
                Command7[static_cast<size_t>(index)] = button;
                button->setObjectName(QStringLiteral("Command7_%1").arg(index));
                // Moves over a digit key run the decimal point rule as well;
                // a button sees moves without a pressed mouse button only
                // when it tracks the mouse.
                button->setMouseTracking(true);
                button->installEventFilter(this);
                connect(button, &QPushButton::clicked, this,
                        [this, index] { Command7_Click(index); });
                break;
            }
            case ControlKind::Selector:
                break;
            }
            control = button;
        }
        control->setGeometry(scale.toPixels(entry.twips));
        control->setAccessibleName(QString::fromUtf16(entry.accessibleName));
        control->setAccessibleDescription(QString::fromUtf16(entry.accessibleDescription));
        tabOrder.emplace_back(entry.tabIndex, control);
    }

    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 1; i < tabOrder.size(); ++i) {
        setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
    }

    // Enter anywhere in the pad clicks Command2 (see keyPressEvent); the
    // default flag also gives it the default button's look.
    Command2->setDefault(true);
    Command2->setFocus();

    connect(Combo1, &QComboBox::currentIndexChanged, this, &Form3::Combo1_Change);
}

Form3::~Form3() = default;

std::optional<QPoint> Form3::placementFor(const QWidget *mainWindow) const
{
    if (!mainWindow) {
        return std::nullopt;
    }
    const QRect frame = outerFrame(mainWindow);
    return QPoint(frame.x() + frame.width(), frame.y());
}

void Form3::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_isPlaced || event->spontaneous()) {
        return;
    }
    m_isPlaced = true;
    m_placement = placementFor(m_host.mainWindow);
    if (!m_placement) {
        return;
    }
    // A top-level move asks for the outer frame's position, but before the
    // window manager has framed the window the frame's size is unknown, and
    // some window managers then put the inner window where the frame should
    // go. Once the window is on screen its frame is known and the position is
    // corrected (settlePlacement).
    move(*m_placement);
    if (QWindow *window = windowHandle()) {
        window->installEventFilter(this);
    }
}

void Form3::settlePlacement()
{
    QWindow *window = windowHandle();
    if (!window || !m_placement) {
        return;
    }
    window->removeEventFilter(this);
    if (window->frameGeometry().topLeft() != *m_placement) {
        // Asking for the frame position again (QWidget::move,
        // QWindow::setFramePosition) is not honoured by every window
        // manager; the inner window's position, worked out from the frame
        // reported now, is.
        const QMargins frame = window->frameMargins();
        window->setPosition(*m_placement + QPoint(frame.left(), frame.top()));
    }
}

bool Form3::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle()) {
        if (event->type() == QEvent::Expose && windowHandle()->isExposed()) {
            settlePlacement();
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Enter:
        for (size_t i = 0; i < Command7.size(); ++i) {
            if (watched == Command7[i]) {
                Command7_MouseMove(static_cast<int>(i));
                break;
            }
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Form3::mouseMoveEvent(QMouseEvent *event)
{
    // Moves over a control that does not take them arrive here too; the rule
    // is the same either way.
    Form_MouseMove();
    QWidget::mouseMoveEvent(event);
}

void Form3::keyPressEvent(QKeyEvent *event)
{
    // The keys leave Enter alone (they are no default buttons), so it reaches
    // the pad from whichever key has the focus, and from the selector too.
    const bool isEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (isEnter && modifiers == Qt::NoModifier) {
        if (Command2->isVisible() && Command2->isEnabled()) {
            Command2->click();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QLineEdit *Form3::storedRateField() const
{
    const std::optional<DiscountMethod> method = m_store.method();
    if (!method) {
        return nullptr;
    }
    switch (*method) {
    case DiscountMethod::Tenths:
        return m_host.tenthsRateField;
    case DiscountMethod::PerCent:
        return m_host.perCentRateField;
    }
    return nullptr;
}

QLineEdit *Form3::targetField() const
{
    // Only the selector and the stored method count: the main window's option
    // buttons and which field is enabled are never consulted.
    const QString pick = Combo1->currentText();
    if (pick == kAmountEntry) {
        return m_host.amountField;
    }
    if (pick == kRateEntry) {
        return storedRateField();
    }
    return nullptr;
}

void Form3::Command7_Click(int index)
{
    QLineEdit *field = targetField();
    if (!field) {
        return;
    }
    // Always appended, wherever the field's caret or selection is.
    field->setText(field->text() + QChar(kDigits[static_cast<size_t>(index)]));
}

void Form3::Command8_Click()
{
    // The decimal point only ever goes to a rate field, so it follows the
    // stored method alone, whatever the selector shows.
    QLineEdit *field = storedRateField();
    if (!field) {
        return;
    }
    if (field->text().contains(u'.')) {
        m_services.beep();
        return;
    }
    field->setText(field->text() + u'.');
}

void Form3::Command5_Click()
{
    QLineEdit *field = targetField();
    if (!field) {
        return;
    }
    if (field->text().isEmpty()) {
        m_services.beep();
        return;
    }
    field->setText(withoutLastCharacter(field->text()));
}

void Form3::Command6_Click()
{
    if (QLineEdit *field = targetField()) {
        field->setText(QString());
    }
}

void Form3::Command2_Click()
{
    if (m_host.calculate) {
        m_host.calculate();
    }
}

void Form3::Combo1_Change()
{
    updateDecimalPointKey();
}

void Form3::Form_MouseMove()
{
    updateDecimalPointKey();
}

void Form3::Command7_MouseMove(int)
{
    updateDecimalPointKey();
}

void Form3::updateDecimalPointKey()
{
    // A pick the selector did not report is caught up with here at the
    // latest, when the pointer next crosses the pad or a digit key.
    const QString pick = Combo1->currentText();
    if (pick == kAmountEntry) {
        Command8->hide();
    } else if (pick == kRateEntry) {
        Command8->show();
    }
}

} // namespace velkor
