#include "form3.h"

#include "app_icon.h"
#include "focus_widgets.h"
#include "key_press.h"
#include "pad_placement.h"
#include "services.h"
#include "tab_order.h"
#include "twips_font.h"
#include "window_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <utility>
#include <variant>
#include <vector>

namespace velkor {

namespace {

const QString kAmountEntry = QStringLiteral("金額の入力");
const QString kRateEntry = QStringLiteral("割引率の入力");

// The digit each key enters, kept apart from the button captions: some
// desktops rewrite captions to add access keys ("&1"), and that must never
// reach the field.
constexpr char16_t kDigits[10] = {u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u'0'};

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

Form3::Form3(const PadHost &host, Services &services, QWidget *parent)
    // Not resizable on Windows either (see Form1's flags).
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_host(host), m_services(services)
{
    setObjectName(QStringLiteral("Form3"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("数字入力盤"));
    setAccessibleDescription(QStringLiteral("金額や割引率を数字のキーで入力します"));
    setWindowIcon(appIcon());
    // Moving over the bare surface runs the decimal point rule.
    setMouseTracking(true);

    // One conversion for the whole layout, the same as the main window's.
    const TwipsScale scale = twipsScaleForFont(QApplication::font());
    setFixedSize(scale.toPixels(kForm3ClientTwips));

    std::vector<TabStop> tabStops;
    for (const Form3Control &row : controlTable()) {
        QWidget *control = std::visit([&](auto member) { return bind(member, row); }, row.member);
        control->setObjectName(QString::fromLatin1(row.name));
        control->setGeometry(scale.toPixels(row.twips));
        control->setAccessibleName(QString::fromUtf16(row.accessibleName));
        control->setAccessibleDescription(QString::fromUtf16(row.accessibleDescription));
        tabStops.push_back({row.tabIndex, control});
    }
    setTabOrderByIndex(std::move(tabStops));

    // Enter anywhere in the pad clicks Command2 (see keyPressEvent); the
    // default flag also gives it the default button's look.
    Command2->setDefault(true);
    Command2->setFocus();
    Command8->hide();

    // The pad's access keys are taken wherever the focus is (see eventFilter).
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        child->installEventFilter(this);
    }
}

QWidget *Form3::bind(QComboBox *Form3::*member, const Form3Control &row)
{
    auto *selector = new QComboBox(this);
    selector->setEditable(false);
    selector->addItems({kAmountEntry, kRateEntry});
    // addItems picks the first item; the pad opens with nothing picked.
    selector->setCurrentIndex(-1);
    connect(selector, &QComboBox::currentIndexChanged, this, row.handler);
    this->*member = selector;
    return selector;
}

QWidget *Form3::bind(QPushButton *Form3::*member, const Form3Control &row)
{
    auto *key = new FocusButton(QString::fromUtf16(row.caption), this);
    key->setAutoDefault(false);
    connect(key, &QPushButton::clicked, this, row.handler);
    this->*member = key;
    return key;
}

QWidget *Form3::bind(DigitKey digit, const Form3Control &row)
{
    auto *key = new FocusButton(QString::fromUtf16(row.caption), this);
    key->setAutoDefault(false);
    // Moves over a digit key run the decimal point rule as well; a button
    // sees moves without a pressed mouse button only when it tracks the
    // mouse.
    key->setMouseTracking(true);
    key->installEventFilter(this);
    connect(key, &QPushButton::clicked, this,
            [this, index = digit.index] { Command7_Click(index); });
    Command7.at(static_cast<size_t>(digit.index)) = key;
    return key;
}

Form3::~Form3() = default;

std::optional<QPoint> Form3::placementFor(const QWidget *mainWindow) const
{
    if (!mainWindow) {
        return std::nullopt;
    }
    const WindowFrame main = frameOf(*mainWindow, FramePixels::WindowSystem);
    if (main.available.isEmpty()) {
        return std::nullopt;
    }
    // The title bar is what lies between the frame's top and the client
    // area's (the menu bar is part of the client area).
    return padPlacement(main.visible, main.client.top() - main.visible.top(),
                        frameOf(*this, FramePixels::WindowSystem).visible.size(), main.available);
}

void Form3::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The focus starts on 計算; it is shown before any key has moved it.
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (m_isPlaced || event->spontaneous()) {
        return;
    }
    m_isPlaced = true;
    // The side is chosen again once the pad's frame, and so its size, is
    // known.
    placeFrame(*this, FramePixels::WindowSystem,
               [this](const WindowFrame &pad) -> std::optional<QRect> {
                   const std::optional<QPoint> corner = placementFor(m_host.mainWindow);
                   return corner ? std::optional(QRect(*corner, pad.visible.size())) : std::nullopt;
               });
}

bool Form3::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // The pad's own access key before any shortcut (isAccessKeyOf).
        if (isAccessKeyOf(*static_cast<QKeyEvent *>(event), Command2->text())) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (isAccessKeyOf(*static_cast<QKeyEvent *>(event), Command2->text())) {
            if (Command2->isVisible() && Command2->isEnabled()) {
                Command2->animateClick();
            }
            return true;
        }
        break;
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

// The main window's own selection, not the stored method: the two are the
// same while saves succeed, but a save can fail (a read-only file, a full
// disk) and another instance can store the other method, and the field the
// window has disabled must never be typed into.
QLineEdit *Form3::rateField() const
{
    const std::optional<DiscountMethod> method = m_host.method ? m_host.method() : std::nullopt;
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
    // Only the selector and the main window's selected method count.
    const QString pick = Combo1->currentText();
    if (pick == kAmountEntry) {
        return m_host.amountField;
    }
    if (pick == kRateEntry) {
        return rateField();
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
    appendTo(field, QChar(kDigits[static_cast<size_t>(index)]));
}

void Form3::appendTo(QLineEdit *field, QChar character)
{
    // A line edit would silently drop what goes past its maximum length, so
    // a key that cannot add its character beeps instead.
    if (field->text().size() >= field->maxLength()) {
        m_services.beep();
        return;
    }
    field->setText(field->text() + character);
}

void Form3::Command8_Click()
{
    // The decimal point only ever goes to a rate field, so it follows the
    // selected method alone, whatever the selector shows.
    QLineEdit *field = rateField();
    if (!field) {
        return;
    }
    if (field->text().contains(u'.')) {
        m_services.beep();
        return;
    }
    appendTo(field, u'.');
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
