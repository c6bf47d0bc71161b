#pragma once

#include <QGroupBox>

namespace velkor {

// A frame whose etched border runs through the middle of its caption, with
// the controls it holds placed from its top-left corner. The window's layout
// puts them 240 twips down, below the border line; styles that draw the
// caption above the border (Fusion, Breeze) would put that line through them.
class CaptionFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit CaptionFrame(const QString &caption, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velkor
