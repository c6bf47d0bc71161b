#include "form1.h"

#include "caption_frame.h"
#include "entry_rules.h"
#include "field_start.h"
#include "focus_widgets.h"
#include "form3.h"
#include "help_viewer.h"
#include "key_press.h"
#include "option_button_accessible.h"
#include "pad_host.h"
#include "services.h"
#include "settings_store.h"
#include "settings_values.h"
#include "tab_order.h"
#include "twips_font.h"
#include "velkor_version.h"
#include "window_frame.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace velkor {

namespace {

const QColor kOlive{128, 128, 0};
const QColor kBlue{0, 0, 255};
const QColor kRed{255, 0, 0};

const QString kHelpFile = QStringLiteral("velkor.hlp");
const QString kAboutPrompt =
    QStringLiteral("Velkor Version " VELKOR_VERSION " by the Velkor developers");
const QString kAboutTitle = QStringLiteral("Velkor");

// The widget for a control of the member's type, with its caption.
template <typename Widget> Widget *createControl(const QString &caption, QWidget *container)
{
    if constexpr (std::is_same_v<Widget, QGroupBox>) {
        return new CaptionFrame(caption, container);
    } else if constexpr (std::is_same_v<Widget, QPushButton>) {
        return new FocusButton(caption, container);
    } else if constexpr (std::is_same_v<Widget, QLineEdit>) {
        return new FocusField(caption, container);
    } else if constexpr (std::is_same_v<Widget, QLabel>) {
        auto *label = new QLabel(caption, container);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    } else {
        return new Widget(caption, container);
    }
}

// The text colour for the enabled looks only: a disabled field keeps the
// platform's disabled look.
void setTextColour(QLineEdit *field, const QColor &colour)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Active, QPalette::Text, colour);
    palette.setColor(QPalette::Inactive, QPalette::Text, colour);
    field->setPalette(palette);
}

// A single-precision value in the plain form the store takes ("6082.5"):
// "." for the point whatever the locale, the shortest digits that give the
// same float back.
QString plainFloatText(float value)
{
    if (value == 0.0f) {
        return QStringLiteral("0"); // no "-0"
    }
    char buffer[64];
    const auto result =
        std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// screen / 2 - window / 2, in single precision as the default position.
QString centredEdgeText(int screenTwips, int windowTwips)
{
    const float edge =
        static_cast<float>(screenTwips) / 2.0f - static_cast<float>(windowTwips) / 2.0f;
    return plainFloatText(edge);
}

bool meetsAnyScreen(const QRect &frame)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        if (screen->geometry().intersects(frame)) {
            return true;
        }
    }
    return false;
}

// Where Qt cannot place or report top-level windows (native Wayland reports
// 0,0 for every window), a position read back would be meaningless.
bool isPositionReliable()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

Form1::Form1(Services &services, SettingsStore &store, QWidget *parent)
    : QMainWindow(parent), m_services(services), m_store(store), m_numbers(QLocale())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velkor"));
    // The icon is the application's (runApplication), not set again here.
    // A fixed size alone keeps Windows' resizing border (and so Wine's and
    // the window manager's resizing and maximising); the fixed-size hint
    // gives the single border instead. Other platforms ignore it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    // Before the option buttons exist, so that no interface of Qt's own is
    // cached for them: picking one through an assistive tool is a click.
    makeOptionButtonActionsClicks();
    buildControls();
    buildMenus();
    buildTabOrder();

    m_entryRules = new EntryRules(EntryFields{centralWidget(), Text1, Text2, Text3, Text4, Text5},
                                  m_services, m_numbers, this);
    watchControls();

    // The fixed border: the client area as designed plus the menu bar above it.
    const QSize client = centralWidget()->size();
    int menuHeight = menuBar()->heightForWidth(client.width());
    if (menuHeight < 0) {
        menuHeight = menuBar()->sizeHint().height();
    }
    setFixedSize(client.width(), client.height() + menuHeight);

    Text1->setFocus();

    // Start-up never fails: the store answers every read with a usable value.
    // One read of the file restores everything, so the position and the
    // choices come from the same file even while another instance saves.
    const SettingsSnapshot stored = m_store.snapshot();
    restorePosition(stored);
    restoreChoices(stored);
}

Form1::~Form1() = default;

Form3 *Form1::pad() const
{
    return m_pad;
}

HelpViewer *Form1::helpViewer() const
{
    return m_helpViewer.get();
}

void Form1::buildControls()
{
    const TwipsScale scale = twipsScaleForFont(QApplication::font());

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(scale.toPixels(kForm1ClientTwips));
    setCentralWidget(client);

    for (const Form1Control &row : controlTable()) {
        QWidget *container = row.container ? this->*row.container : client;
        Q_ASSERT_X(container, row.name, "its frame comes later in the table");
        std::visit(
            [&](auto member) {
                using Widget =
                    std::remove_pointer_t<std::remove_reference_t<decltype(this->*member)>>;
                Widget *widget = createControl<Widget>(QString::fromUtf16(row.caption), container);
                widget->setObjectName(QString::fromLatin1(row.name));
                widget->setGeometry(scale.toPixels(row.twips));
                this->*member = widget;
            },
            row.member);
    }

    // Each pair is one choice: arrow keys move within it, and Tab stops once.
    m_methodGroup = new QButtonGroup(this);
    m_methodGroup->addButton(Option1);
    m_methodGroup->addButton(Option2);
    m_roundingGroup = new QButtonGroup(this);
    m_roundingGroup->addButton(Option3);
    m_roundingGroup->addButton(Option4);
    Option1->setChecked(true);
    Option3->setChecked(true);

    // Command1 only looks like the default button here; Enter is routed to it
    // by the event filter, since a main window has no default button.
    Command1->setDefault(true);

    Text4->setReadOnly(true);
    Text5->setReadOnly(true);
    // A long figure shows its most significant digits, and says it is longer.
    for (QLineEdit *field : {Text1, Text2, Text3, Text4, Text5}) {
        keepTextStartInView(field);
    }
    // A rate field holds three characters in the default font; 12.5 needs four.
    shrinkTextToFit(Text2, 2.0 / 3);
    shrinkTextToFit(Text3, 2.0 / 3);
    setTextColour(Text2, kOlive);
    setTextColour(Text3, kOlive);
    setTextColour(Text4, kBlue);
    setTextColour(Text5, kRed);

    Frame3->setEnabled(false);
    Text3->setEnabled(false);
    Label3->setEnabled(false);

    connect(Command1, &QAbstractButton::clicked, this, &Form1::Command1_Click);
    // clicked, not toggled: it comes from the mouse, Space and the arrow keys,
    // never from setChecked, and only for the button the user picked.
    connect(Option1, &QAbstractButton::clicked, this, &Form1::Option1_Click);
    connect(Option2, &QAbstractButton::clicked, this, &Form1::Option2_Click);
    connect(Option3, &QAbstractButton::clicked, this, &Form1::Option3_Click);
    connect(Option4, &QAbstractButton::clicked, this, &Form1::Option4_Click);
}

void Form1::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("menuBar"));
    QMenu *menu = nullptr;
    for (const Form1MenuEntry &entry : menuTable()) {
        const QString name = QString::fromLatin1(entry.name);
        const QString caption = QString::fromUtf16(entry.caption);
        if (const auto *topMenu = std::get_if<QMenu * Form1::*>(&entry.member)) {
            menu = menuBar()->addMenu(caption);
            menu->setObjectName(name);
            menu->menuAction()->setObjectName(name);
            this->**topMenu = menu;
            continue;
        }
        Q_ASSERT_X(menu, entry.name, "an item before any top menu");
        QAction *action = caption == u"-" ? menu->addSeparator() : menu->addAction(caption);
        action->setObjectName(name);
        if (entry.shortcut.key() != Qt::Key_unknown) {
            action->setShortcut(QKeySequence(entry.shortcut));
        }
        if (entry.handler) {
            connect(action, &QAction::triggered, this, entry.handler);
        }
        this->*std::get<QAction * Form1::*>(entry.member) = action;
    }
}

void Form1::buildTabOrder()
{
    std::vector<TabStop> stops;
    for (const Form1Control &row : controlTable()) {
        QWidget *widget =
            std::visit([this](auto member) -> QWidget * { return this->*member; }, row.member);
        stops.push_back({row.tabIndex, widget});
    }
    setTabOrderByIndex(std::move(stops));
}

// Every control and the window itself: Enter clicks Command1, and the menu
// shortcuts are kept from the line edits.
void Form1::watchControls()
{
    installEventFilter(this);
    const QList<QWidget *> widgets = centralWidget()->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        widget->installEventFilter(this);
    }
    centralWidget()->installEventFilter(this);
}

bool Form1::isClaimedShortcut(const QKeyEvent &event) const
{
    const QKeySequence pressed = pressedKeys(event);
    const std::span<const Form1MenuEntry> menus = menuTable();
    return std::any_of(menus.begin(), menus.end(), [&pressed](const Form1MenuEntry &entry) {
        return entry.shortcut.key() != Qt::Key_unknown && QKeySequence(entry.shortcut) == pressed;
    });
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The window's own access key before any shortcut (isAccessKeyOf).
        if (isAccessKeyOf(*key, Command1->text())) {
            Command1->animateClick();
            return true;
        }
        const bool isEnter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers others =
            key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if (isEnter && others == Qt::NoModifier) {
            Command1->click();
            return true;
        }
        break;
    }
    case QEvent::ShortcutOverride:
        if (isAccessKeyOf(*static_cast<QKeyEvent *>(event), Command1->text())) {
            event->accept();
            return true;
        }
        // Under X11 a line edit claims Ctrl+K and Ctrl+E as editing keys;
        // leaving the override unaccepted lets the menu shortcut fire.
        if (isClaimedShortcut(*static_cast<QKeyEvent *>(event))) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::Command1_Click()
{
    const std::optional<ExactDecimal> amount = m_numbers.read(Text1->text(), NumberRole::Amount);
    if (!amount) {
        m_services.beep();
        return;
    }

    DiscountMethod method;
    QLineEdit *rateField = nullptr;
    if (Option1->isChecked()) {
        method = DiscountMethod::Tenths;
        rateField = Text2;
    } else if (Option2->isChecked()) {
        method = DiscountMethod::PerCent;
        rateField = Text3;
    } else {
        return;
    }
    // Only the selected method's rate field is read, whatever the other holds.
    const std::optional<ExactDecimal> rate = m_numbers.read(rateField->text(), NumberRole::Rate);
    // The change rules keep a rate under its limit but cannot tell a minus
    // sign pasted in front of it; a negative rate would raise the price.
    if (!rate || rate->isNegative()) {
        m_services.beep();
        return;
    }

    const RoundingRule rounding =
        Option4->isChecked() ? RoundingRule::Truncate : RoundingRule::HalfUp;
    const std::optional<Discount> result = computeDiscount(*amount, method, *rate, rounding);
    if (!result) {
        m_services.beep();
        return;
    }

    // Every text is made before any is written: a line edit silently cuts a
    // text longer than its maxLength, and a figure cut short is a wrong one.
    // Should any of them not fit whole, nothing is written at all.
    const QString afterDiscountPlain = LocaleNumbers::plain(result->afterDiscount);
    const QString discountPlain = LocaleNumbers::plain(result->discount);
    const QString amountShown = m_numbers.currency(*amount);
    const QString afterDiscountShown = m_numbers.currency(result->afterDiscount);
    const QString discountShown = m_numbers.currency(result->discount);
    const auto fits = [](const QLineEdit *field, const QString &text) {
        return text.size() <= field->maxLength();
    };
    if (!fits(Text4, afterDiscountPlain) || !fits(Text5, discountPlain) ||
        !fits(Text1, amountShown) || !fits(Text4, afterDiscountShown) ||
        !fits(Text5, discountShown)) {
        m_services.beep();
        return;
    }

    Text4->setText(afterDiscountPlain);
    Text5->setText(discountPlain);
    // Currency format, amount first; the amount shown is the one just read.
    Text1->setText(amountShown);
    Text4->setText(afterDiscountShown);
    Text5->setText(discountShown);
}

void Form1::applyMethodStates(DiscountMethod method)
{
    m_method = method;
    const bool isTenths = method == DiscountMethod::Tenths;
    QWidget *const enable[] = {isTenths ? Frame2 : Frame3, isTenths ? Text2 : Text3,
                               isTenths ? Label2 : Label3};
    QWidget *const disable[] = {isTenths ? Frame3 : Frame2, isTenths ? Text3 : Text2,
                                isTenths ? Label3 : Label2};
    for (QWidget *widget : enable) {
        widget->setEnabled(true);
    }
    for (QWidget *widget : disable) {
        widget->setEnabled(false);
    }
}

void Form1::Option1_Click()
{
    applyMethodStates(DiscountMethod::Tenths);
    m_store.saveMethod(DiscountMethod::Tenths);
}

void Form1::Option2_Click()
{
    applyMethodStates(DiscountMethod::PerCent);
    m_store.saveMethod(DiscountMethod::PerCent);
}

void Form1::Option3_Click()
{
    m_store.saveRounding(RoundingRule::HalfUp);
}

void Form1::Option4_Click()
{
    m_store.saveRounding(RoundingRule::Truncate);
}

void Form1::restoreChoices(const SettingsSnapshot &stored)
{
    // A stored text that is neither value leaves the designed selection.
    if (const std::optional<DiscountMethod> method = settings_values::methodOf(stored.method)) {
        (*method == DiscountMethod::Tenths ? Option1 : Option2)->setChecked(true);
        applyMethodStates(*method);
    }
    if (const std::optional<RoundingRule> rounding = settings_values::roundingOf(stored.rounding)) {
        (*rounding == RoundingRule::HalfUp ? Option3 : Option4)->setChecked(true);
    }
}

// The first-run position as the texts the store hands back when nothing is
// stored: screen / 2 - outer frame / 2, in twips and single precision.
Form1::EdgeTexts Form1::centredEdgeTexts(const QSize &frame) const
{
    const QSize screen = m_services.screenSizeTwips();
    return {centredEdgeText(screen.height(), pixelsToPositionTwips(frame.height())),
            centredEdgeText(screen.width(), pixelsToPositionTwips(frame.width()))};
}

QPoint Form1::centredPosition(const QSize &frame) const
{
    const EdgeTexts centred = centredEdgeTexts(frame);
    return QPoint(positionTwipsToPixels(settings_values::decodePosition(centred.left, m_numbers)),
                  positionTwipsToPixels(settings_values::decodePosition(centred.top, m_numbers)));
}

void Form1::restorePosition(const SettingsSnapshot &stored)
{
    const QSize frame = frameGeometry().size();
    const EdgeTexts centred = centredEdgeTexts(frame);
    const QPoint restored(
        positionTwipsToPixels(settings_values::positionOf(stored.left, centred.left, m_numbers)),
        positionTwipsToPixels(settings_values::positionOf(stored.top, centred.top, m_numbers)));
    move(restored);
    // A position the user can still reach, even in part, is kept exactly; one
    // that meets no screen (a monitor since removed) is replaced by centring,
    // as is one where neither edge holds a text (a first run). An edge with no
    // entry takes its centred default, worked out here with the size known
    // before the window has a frame, and again once it has one.
    const auto isText = [](const settings_values::StoredValue &value) {
        return value.kind == settings_values::StoredValue::Kind::Text;
    };
    const bool centresBoth =
        (!isText(stored.top) && !isText(stored.left)) || !meetsAnyScreen(QRect(restored, frame));
    const bool centresTop = centresBoth || stored.top.isAbsent();
    const bool centresLeft = centresBoth || stored.left.isAbsent();
    if (!centresTop && !centresLeft) {
        return;
    }
    m_centring =
        placeFrame(*this, FramePixels::Qt, [this, centresTop, centresLeft](const WindowFrame &now) {
            const QPoint centre = centredPosition(now.visible.size());
            return QRect(QPoint(centresLeft ? centre.x() : now.visible.left(),
                                centresTop ? centre.y() : now.visible.top()),
                         now.visible.size());
        });
}

void Form1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Styles show the focus on buttons and option buttons only once the
    // keyboard has moved it, and every show forgets that; the focus is shown
    // from the start, so a keyboard user sees where Enter and Space act.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void Form1::savePosition()
{
    if (!isPositionReliable()) {
        return;
    }
    // pos() and move() both speak of the frame's top-left corner, so a saved
    // position comes back to the same place.
    const QPoint position = pos();
    m_store.savePosition(pixelsToPositionTwips(position.y()), pixelsToPositionTwips(position.x()));
}

void Form1::closeEvent(QCloseEvent *event)
{
    // The position first: nothing that follows may lose it.
    savePosition();
    delete m_centring;
    if (m_pad) {
        m_pad->close();
    }
    if (m_helpViewer) {
        m_helpViewer->close();
    }
    event->accept();
    // Ends every event loop, a message box's included, so the program ends
    // with this window whatever else is open.
    QCoreApplication::quit();
}

void Form1::keisan_Click()
{
    Command1_Click();
}

void Form1::sujinyu_Click()
{
    if (!m_pad) {
        m_pad = new Form3(PadHost{this, Text1, Text2, Text3, [this] { Command1_Click(); },
                                  [this] { return m_method; }},
                          m_services, this);
    }
    m_pad->show();
    m_pad->raise();
    m_pad->activateWindow();
}

void Form1::end_Click()
{
    close();
}

void Form1::help_Click()
{
    if (!m_helpViewer) {
        m_helpViewer = std::make_unique<HelpViewer>(m_services);
    }
    m_helpViewer->show(kHelpFile, this);
}

void Form1::version_Click()
{
    m_services.messageBox(kAboutPrompt, MbOk, kAboutTitle);
}

} // namespace velkor
