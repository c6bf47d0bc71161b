#include "field_start.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QtMath>

#include <optional>

namespace velkor {

namespace {

// QLineEdit leaves this much on each side of its text inside the contents
// rectangle (QLineEditPrivate::horizontalMargin), and one pixel for the caret.
constexpr int kTextMargin = 2;
constexpr int kCaretWidth = 1;

class TextStartKeeper final : public QObject
{
public:
    explicit TextStartKeeper(QLineEdit *field) : QObject(field), m_field(field)
    {
        field->installEventFilter(this);
        // textEdited comes just before textChanged for every change the user
        // makes (keys, input method, paste, undo), and never for setText.
        connect(field, &QLineEdit::textEdited, this, [this](const QString &text) {
            m_editedText = text;
            m_isEdited = true;
        });
        connect(field, &QLineEdit::textChanged, this, &TextStartKeeper::textChanged);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A field being destroyed is no QLineEdit any more, yet still gets
        // the focus-out of its last moments.
        if (watched != m_field || !qobject_cast<QLineEdit *>(watched)) {
            return false;
        }
        switch (event->type()) {
        case QEvent::FocusOut:
            focusOut(static_cast<QFocusEvent *>(event)->reason());
            break;
        case QEvent::FocusIn:
            focusIn(static_cast<QFocusEvent *>(event)->reason());
            break;
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            updateHints();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void textChanged(const QString &text)
    {
        // A change the rules make inside the user's own (clearing a rate over
        // its limit) comes with another text, so it counts as the program's.
        const bool isUsersEdit = m_isEdited && text == m_editedText;
        m_isEdited = false;
        if (!isUsersEdit && m_field->text() == text) {
            m_field->setCursorPosition(0);
        }
        if (m_windowLeft) {
            m_windowLeft->isTextChanged = true;
        }
        updateHints();
    }

    void focusOut(Qt::FocusReason reason)
    {
        // A context menu works on the selection and the caret: both stay.
        if (reason == Qt::PopupFocusReason) {
            return;
        }
        // The field stays its window's focus and gets it back as it was.
        if (reason == Qt::ActiveWindowFocusReason) {
            m_windowLeft = Caret{m_field->cursorPosition(), m_field->selectionStart(),
                                 m_field->selectionLength(), false};
        }
        m_field->setCursorPosition(0);
    }

    void focusIn(Qt::FocusReason reason)
    {
        if (reason == Qt::ActiveWindowFocusReason && m_windowLeft) {
            const Caret caret = *m_windowLeft;
            if (caret.isTextChanged) {
                // Written meanwhile (by the pad, say): typing goes on after
                // what is there, not in front of it.
                m_field->end(false);
            } else if (caret.selectionLength <= 0) {
                m_field->setCursorPosition(caret.position);
            } else if (caret.position == caret.selectionStart) {
                m_field->setSelection(caret.selectionStart + caret.selectionLength,
                                      -caret.selectionLength);
            } else {
                m_field->setSelection(caret.selectionStart, caret.selectionLength);
            }
        }
        m_windowLeft.reset();
    }

    void updateHints()
    {
        const QString description = m_field->accessibleDescription();
        // The description the window gave, without what was added here.
        if (description != m_shownDescription) {
            m_description = description;
        }
        QString toolTip;
        QString shown = m_description;
        if (!isTextWholeInView(m_field)) {
            toolTip = m_field->text();
            shown =
                m_description.isEmpty()
                    ? QStringLiteral("欄に入りきらない全体：%1").arg(toolTip)
                    : QStringLiteral("%1（欄に入りきらない全体：%2）").arg(m_description, toolTip);
        }
        if (m_field->toolTip() != toolTip) {
            m_field->setToolTip(toolTip);
        }
        if (description != shown) {
            m_field->setAccessibleDescription(shown);
        }
        m_shownDescription = shown;
    }

    struct Caret
    {
        int position = 0;
        int selectionStart = -1;
        int selectionLength = 0;
        bool isTextChanged = false;
    };

    QLineEdit *m_field;
    QString m_editedText;
    bool m_isEdited = false;
    std::optional<Caret> m_windowLeft; // where the caret was when the window lost the focus
    QString m_description;             // the description without the whole text
    QString m_shownDescription;        // the description as last set here
};

} // namespace

namespace {

// The frame option as QLineEdit paints itself with it.
QStyleOptionFrame panelOption(const QLineEdit *field)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->contentsRect();
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth,
                                                                       &option, field)
                                         : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (field->isReadOnly()) {
        option.state |= QStyle::State_ReadOnly;
    }
    return option;
}

} // namespace

QRect fieldTextRoom(const QLineEdit *field)
{
    const QStyleOptionFrame option = panelOption(field);
    return field->style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, field)
        .marginsRemoved(field->textMargins());
}

bool isTextWholeInView(const QLineEdit *field)
{
    const int room = fieldTextRoom(field).width() - 2 * kTextMargin;
    const qreal width = QFontMetricsF(field->font()).horizontalAdvance(field->text());
    return qRound(width) + kCaretWidth <= room;
}

void paintHiddenTextMark(const QLineEdit *field, QPainter &painter)
{
    if (field->hasFocus() || isTextWholeInView(field)) {
        return;
    }
    const QRect room = fieldTextRoom(field);
    const QFontMetricsF metrics(field->font());
    const QString ellipsis(QChar(0x2026));
    const qreal available = room.width() - 2 * kTextMargin - metrics.horizontalAdvance(ellipsis);
    // The longest start of the text that leaves room for the ellipsis, whole
    // characters only (a surrogate pair is one).
    const QString text = field->text();
    qsizetype shown = 0;
    while (shown < text.size()) {
        const qsizetype next = shown + (text[shown].isHighSurrogate() ? 2 : 1);
        if (metrics.horizontalAdvance(text.left(next)) > available) {
            break;
        }
        shown = next;
    }
    const int tailLeft =
        room.left() + kTextMargin + qCeil(metrics.horizontalAdvance(text.left(shown)));
    const QRect tail(QPoint(tailLeft, room.top()), room.bottomRight());
    if (tail.isEmpty()) {
        return;
    }

    painter.save();
    painter.setClipRect(tail);
    // The field's own background, as its style paints it.
    const QStyleOptionFrame option = panelOption(field);
    field->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, field);
    // Where the line edit puts its baseline (vertically centred).
    const QFontMetrics lineMetrics(field->font());
    const int top = room.y() + (room.height() - lineMetrics.height() + 1) / 2;
    const QPalette::ColorGroup group = !field->isEnabled()       ? QPalette::Disabled
                                       : field->isActiveWindow() ? QPalette::Active
                                                                 : QPalette::Inactive;
    painter.setPen(field->palette().color(group, QPalette::Text));
    painter.setFont(field->font());
    painter.drawText(QPointF(tailLeft, top + lineMetrics.ascent()), ellipsis);
    painter.restore();
}

namespace {

class TextShrinker final : public QObject
{
public:
    TextShrinker(QLineEdit *field, double smallest)
        : QObject(field), m_field(field), m_smallest(smallest)
    {
        connect(field, &QLineEdit::textChanged, this, &TextShrinker::fit);
    }

private:
    void fit()
    {
        // The font the field has from its window, before any shrinking.
        const QFont own = m_field->parentWidget() ? m_field->parentWidget()->font() : QFont();
        const int room = fieldTextRoom(m_field).width() - 2 * kTextMargin;
        const auto fits = [&](const QFont &font) {
            return qRound(QFontMetricsF(font).horizontalAdvance(m_field->text())) + kCaretWidth <=
                   room;
        };
        QFont font = own;
        if (!fits(own) && own.pointSizeF() > 0) {
            // Glyph widths do not scale exactly with the size (hinting):
            // a quarter point smaller at a time, down to the smallest size.
            const qreal smallest = own.pointSizeF() * m_smallest;
            for (qreal size = own.pointSizeF() - 0.25; size >= smallest; size -= 0.25) {
                font.setPointSizeF(size);
                if (fits(font)) {
                    break;
                }
            }
        }
        if (m_field->font() != font) {
            m_field->setFont(font);
        }
    }

    QLineEdit *m_field;
    double m_smallest;
};

} // namespace

void shrinkTextToFit(QLineEdit *field, double smallest)
{
    new TextShrinker(field, smallest);
}

void keepTextStartInView(QLineEdit *field)
{
    new TextStartKeeper(field);
}

} // namespace velkor
