/*
 * Reduces a key event to a key sequence and compares it with a caption's mnemonic.
 */
#include "key_press.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QString>

namespace velkor {

QKeySequence pressedKeys(const QKeyEvent &event)
{
    return QKeySequence(
        QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key())));
}

bool isAccessKeyOf(const QKeyEvent &event, const QString &caption)
{
    // A caption without a mnemonic gives an empty sequence, which no real key equals.
    return pressedKeys(event) == QKeySequence::mnemonic(caption);
}

} // namespace velkor
