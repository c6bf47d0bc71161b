#pragma once

#include <QPushButton>

namespace velkor {

// A push button that always shows when it has the focus. Fusion draws a
// focused button only with a brighter outline, which a default button has
// anyway, so the focus on a window's Enter button could not be seen; this one
// paints itself as the common styles compose a button (bevel, label, then the
// focus rectangle), which is what the Windows styles draw already.
class FocusButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velkor
