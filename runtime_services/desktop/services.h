#pragma once

#include <QSize>
#include <QString>

namespace velkor {

// Message box styles the program uses.
enum MessageBoxStyle : int {
    MbOk = 0,                    // OK, no icon
    MbOkExclamation = 48,        // OK, exclamation icon
    MbOkCancelInformation = 65,  // OK and Cancel, information icon
};

// Answers a message box gives back.
enum MessageBoxAnswer : int {
    MbAnswerOk = 1,
    MbAnswerCancel = 2,
};

// What the windows need of the desktop beneath them. Widgets reach the desktop
// only through this interface, so tests can answer message boxes in advance and
// count beeps.
class Services
{
public:
    virtual ~Services() = default;

    // Modal to the whole program; returns MbAnswerOk or MbAnswerCancel.
    virtual int messageBox(const QString &prompt, int style, const QString &title) = 0;
    // The system's default sound; returns at once.
    virtual void beep() = 0;
    // The clipboard's text, "" when it holds none.
    virtual QString clipboardText() = 0;
    // Size of the screen the program runs on, in twips.
    virtual QSize screenSizeTwips() = 0;
};

} // namespace velkor
