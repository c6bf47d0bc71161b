#include "main_window_accessibility.h"

#include "form1.h"

#include <QAccessible>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <variant>

namespace velkor {

namespace {

// Without a name of its own a control is read by what Qt reads by default:
// its caption, or a field its label's.
template <typename Row> void describe(QWidget *widget, const Row &row)
{
    if (row.accessibleName) {
        widget->setAccessibleName(QString::fromUtf16(row.accessibleName));
    }
    widget->setAccessibleDescription(QString::fromUtf16(row.accessibleDescription));
}

// AT-SPI passes a value change on only for objects that hold a value
// (sliders, spin boxes) and logs a warning for any other; there the text
// update a line edit sends by itself on every change is what reaches the
// screen reader.
bool isValueChangeCarried()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"));
}

// A result changes while the focus is elsewhere, so the change is also
// reported as a new value, which assistive tools that watch values (UI
// Automation) read out. The calculation writes each result twice (plain
// digits, then currency); only the text it settles on is announced, once.
void announceChanges(QLineEdit *field)
{
    auto *settled = new QTimer(field);
    settled->setSingleShot(true);
    settled->setInterval(0);
    QObject::connect(settled, &QTimer::timeout, field, [field] {
        QAccessibleValueChangeEvent event(field, field->text());
        QAccessible::updateAccessibility(&event);
    });
    QObject::connect(field, &QLineEdit::textChanged, settled, qOverload<>(&QTimer::start));
}

} // namespace

void describeForAccessibility(Form1 &window)
{
    // A second call would announce every result twice.
    static const char *const kDescribed = "velkorDescribedForAccessibility";
    if (window.property(kDescribed).toBool()) {
        return;
    }
    window.setProperty(kDescribed, true);

    window.setAccessibleDescription(QStringLiteral("割引後の金額と割引額を計算します"));

    for (const Form1Control &row : Form1::controlTable()) {
        std::visit([&](auto member) { describe(window.*member, row); }, row.member);
        // A label is its field's buddy: the field is read by the label's
        // caption, and tools that look for a label relation find it.
        if (row.labelledField) {
            QLabel *label = window.*std::get<QLabel * Form1::*>(row.member);
            label->setBuddy(window.*row.labelledField);
        }
    }
    for (const Form1MenuEntry &entry : Form1::menuTable()) {
        if (entry.accessibleName) {
            describe(window.*std::get<QMenu * Form1::*>(entry.member), entry);
        }
    }

    if (isValueChangeCarried()) {
        announceChanges(window.Text4);
        announceChanges(window.Text5);
    }
}

} // namespace velkor
