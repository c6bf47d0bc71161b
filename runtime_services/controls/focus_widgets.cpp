#include "focus_widgets.h"

#include "field_start.h"

#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QtMath>

namespace velkor {

void FocusButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    QStyleOptionButton label = option;
    label.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.drawControl(QStyle::CE_PushButtonLabel, label);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void FocusField::inputMethodEvent(QInputMethodEvent *event)
{
    m_preedit = event->preeditString();
    m_preeditCursor = static_cast<int>(m_preedit.size());
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            m_preeditCursor = qBound(0, attribute.start, static_cast<int>(m_preedit.size()));
        }
    }
    QLineEdit::inputMethodEvent(event);
    update();
}

void FocusField::focusOutEvent(QFocusEvent *event)
{
    // The input method commits or drops the composition as the focus leaves;
    // either way none is shown any more.
    m_preedit.clear();
    QLineEdit::focusOutEvent(event);
}

void FocusField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    if (!hasFocus()) {
        paintHiddenTextMark(this, painter);
        return;
    }
    if (!m_preedit.isEmpty()) {
        paintCompositionMark(painter);
    }
    if (!isReadOnly()) {
        return;
    }
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(frame);
    focus.rect = style()->subElementRect(QStyle::SE_LineEditContents, &frame, this);
    focus.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

void FocusField::paintCompositionMark(QPainter &painter)
{
    // The line edit shows the composition at its caret, and its caret
    // rectangle stands where the input method's caret stands within it.
    const QRect room = fieldTextRoom(this);
    const QFontMetricsF metrics(font());
    const qreal caret = cursorRect().center().x();
    const qreal start = caret - metrics.horizontalAdvance(m_preedit.left(m_preeditCursor));
    const qreal end = start + metrics.horizontalAdvance(m_preedit);
    const int left = qMax(room.left(), qFloor(start));
    const int right = qMin(room.right(), qCeil(end) - 1);
    if (right < left) {
        return;
    }
    // Two rows at the foot of the text room, in the text's colour: a mark
    // under the digits that the eye takes for an underline at any scale.
    painter.setClipRect(room);
    painter.fillRect(QRect(QPoint(left, room.bottom() - 1), QPoint(right, room.bottom())),
                     palette().color(QPalette::Text));
}

} // namespace velkor
