#include "option_button_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRadioButton>

namespace velkor {

namespace {

// Qt's own button interface is private API, so this one is written on the
// public QAccessibleWidget, with what a screen reader asks of an option
// button: its name, its checked state, and the action that picks it.
class OptionButtonAccessible : public QAccessibleWidget
{
public:
    explicit OptionButtonAccessible(QRadioButton *button)
        : QAccessibleWidget(button, QAccessible::RadioButton)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            if (const QString name = button()->accessibleName(); !name.isEmpty()) {
                return name;
            }
            return QString(button()->text()).remove(u'&');
        case QAccessible::Accelerator:
            return QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // Tools differ in the action they use to pick an option button;
        // both pick it.
        if (button()->isEnabled()) {
            names << toggleAction() << pressAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == toggleAction() || actionName == pressAction()) {
            // click() does nothing on a disabled button; on an option button
            // it checks it and emits clicked, as a mouse click does.
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName == toggleAction() || actionName == pressAction()) {
            const QKeySequence key = QKeySequence::mnemonic(button()->text());
            if (!key.isEmpty()) {
                return {key.toString(QKeySequence::NativeText)};
            }
            return {};
        }
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    QRadioButton *button() const { return static_cast<QRadioButton *>(widget()); }
};

QAccessibleInterface *optionButtonFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QRadioButton") && object && object->isWidgetType()) {
        return new OptionButtonAccessible(static_cast<QRadioButton *>(object));
    }
    return nullptr;
}

} // namespace

void makeOptionButtonActionsClicks()
{
    static const bool installed = [] {
        QAccessible::installFactory(optionButtonFactory);
        return true;
    }();
    (void)installed;
}

} // namespace velkor
