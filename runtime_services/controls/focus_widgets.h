#pragma once

#include <QLineEdit>
#include <QPushButton>

namespace velkor {

// Controls that always show when they have the focus, whatever the style.

// Fusion draws a focused button only with a brighter outline, which a default
// button has anyway, so the focus on a window's Enter button could not be
// seen. This one paints itself as the common styles compose a button (bevel,
// label, then the focus rectangle), which is what the Windows styles draw
// already.
class FocusButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A line edit shows its focus by its caret, and where the style gives its
// frame no focused look (the Windows styles without visual themes), a
// read-only one, which has no caret, showed nothing at all. A read-only field
// with the focus gets the style's focus rectangle inside its frame.
//
// Text an input method is still composing is underlined by the line edit
// where the input method asks for it, but at the fields' designed height the
// underline falls below the room the line edit paints in, and composing text
// would look committed: Enter would then commit where the user expected it
// to calculate. The field draws a mark of its own under the composition,
// inside its text room. A text the field cannot show whole ends with an
// ellipsis while the field has no focus (see keepTextStartInView).
class FocusField : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void paintCompositionMark(QPainter &painter);

    QString m_preedit;       // what the input method is composing, shown at the caret
    int m_preeditCursor = 0; // the input method's caret within it
};

} // namespace velkor
