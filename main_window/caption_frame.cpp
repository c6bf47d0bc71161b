#include "caption_frame.h"

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace velkor {

namespace {

// The caption starts this far in from the border's left edge, with a gap of
// the window's background on either side of it.
constexpr int kCaptionIndent = 6;
constexpr int kCaptionGap = 2;

} // namespace

CaptionFrame::CaptionFrame(const QString &caption, QWidget *parent) : QGroupBox(caption, parent) {}

void CaptionFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int lineY = metrics.height() / 2;

    const QRect border = rect().adjusted(0, lineY, 0, 0);
    qDrawShadeRect(&painter, border, palette(), true, 1, 0);

    if (title().isEmpty()) {
        return;
    }
    const int textWidth = metrics.horizontalAdvance(title());
    const QRect caption(kCaptionIndent, 0, textWidth + 2 * kCaptionGap, metrics.height());
    painter.fillRect(caption, palette().brush(backgroundRole()));
    style()->drawItemText(&painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), title(), QPalette::WindowText);
}

} // namespace velkor
