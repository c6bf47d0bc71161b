#pragma once

#include <QRect>
#include <QSize>

#include <variant>

class QComboBox;
class QPushButton;

namespace velkor {

class Form3;

// The pad's client area, in twips.
inline constexpr QSize kForm3ClientTwips{2235, 2370};

// A key of Command7, the control array of digit keys: index i enters the
// digit (i + 1) % 10.
struct DigitKey
{
    int index;
};

// One control of the pad as it is designed. What it binds to says what it
// is: the selector, a key with its own member, or a digit key.
struct Form3Control
{
    using Member = std::variant<QComboBox * Form3::*, QPushButton * Form3::*, DigitKey>;

    const char *name; // the objectName; a digit key's is "Command7_<index>"
    Member member;
    // Run on the selector's Change and a key's Click; a digit key's Click is
    // Command7_Click with its index.
    void (Form3::*handler)();
    const char16_t *caption;
    QRect twips;
    int tabIndex;
    // What a screen reader says: the captions "←" and "AC" say nothing read
    // aloud, and "計算(&K)" would be read with its access key.
    const char16_t *accessibleName;
    const char16_t *accessibleDescription;
};

} // namespace velkor
