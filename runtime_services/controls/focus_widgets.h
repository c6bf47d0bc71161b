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
class FocusField : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velkor
