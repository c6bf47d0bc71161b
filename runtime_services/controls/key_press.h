#pragma once

class QKeyEvent;
class QKeySequence;
class QString;

namespace velkor {

// The key combination a key event stands for, as a shortcut is written: a
// key of the numeric keypad counts as the same key anywhere else.
QKeySequence pressedKeys(const QKeyEvent &event);

// Whether the event is the access key that caption marks with "&" (Alt+K for
// "計算(&K)").
//
// The main window's 計算 and the pad's share their access key, and Qt lets a
// tool window's shortcuts and its parent window's compete whichever of the
// two is active; two candidates make the key only move the focus. So each
// window takes its own access key, through this test, before the shortcuts
// are looked at.
bool isAccessKeyOf(const QKeyEvent &event, const QString &caption);

} // namespace velkor
