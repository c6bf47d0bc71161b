#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QStringView>
#include <QTimer>

#include <chrono>
#include <optional>

class QApplication;

namespace velkor {

// What the program costs while nobody uses it: nothing that runs by itself.
//
// - Style animations. A style draws each control in its final state at once:
//   no state transitions, and the default button's pulse (the windowsvista
//   style's, which repaints the button about thirty times a second for as
//   long as its window is active) stops before its first update, so the
//   button keeps the default button's look without a timer.
// - The caret. It blinks while the user works and rests, drawn, once the
//   desktop's blink timeout has passed without a key, a click, a wheel turn,
//   a focus change or a window activation; the next of these starts it
//   again, in every window of the program.
//
// One object for the whole application, as event filter of the application.
class QuietIdle final : public QObject
{
public:
    explicit QuietIdle(std::chrono::milliseconds caretTimeout, QObject *parent = nullptr);
    ~QuietIdle() override;

    bool isCaretResting() const { return m_isResting; }
    // Counts from now.
    void setCaretTimeout(std::chrono::milliseconds caretTimeout);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restCaret();
    void wakeCaret();

    QTimer m_rest;
    bool m_isResting = false;
};

// The caret's blink timeout the desktop publishes: CaretTimeout on Windows;
// elsewhere GTK's gtk-cursor-blink-timeout, as a settings daemon publishes it
// over XSETTINGS, else from GTK's settings files; 10 s where there is none.
std::chrono::milliseconds caretBlinkTimeout();

// The integer setting of that name in the value of an X screen's
// _XSETTINGS_SETTINGS property, or nothing (absent, of another type, or a
// value that is not whole).
std::optional<int> xsettingsInteger(QByteArrayView settings, QByteArrayView name);

// gtk-cursor-blink-timeout (whole seconds, at least 1) in the [Settings]
// section of the text of a GTK settings.ini, or nothing.
std::optional<std::chrono::seconds> gtkBlinkTimeout(QStringView settingsIni);

// Makes the whole application quiet while idle (the application's style and
// the blink timeout of the desktop it runs on). Call once, before the first
// window is made.
void keepIdleQuiet(QApplication &app);

} // namespace velkor
