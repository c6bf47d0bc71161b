#pragma once

#include "services.h"

namespace velkor {

// The real desktop: QMessageBox, QApplication::beep, QClipboard, QScreen.
class QtServices final : public Services
{
public:
    int messageBox(const QString &prompt, int style, const QString &title) override;
    void beep() override;
    QString clipboardText() override;
    QSize screenSizeTwips() override;
};

} // namespace velkor
