#pragma once

#include <QKeyCombination>
#include <QRect>
#include <QSize>

#include <variant>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace velkor {

class Form1;

// The main window's client area below the menu bar, in twips; the controls
// reach 3870 twips down.
inline constexpr QSize kForm1ClientTwips{4245, 4035};

// One control of the main window as it is designed. The member it binds to
// says what kind of control it is: a QLineEdit member is a text field, a
// QGroupBox a frame, and so on. A screen reader says the caption unless the
// row gives another name, one that reads better aloud.
struct Form1Control
{
    using Member = std::variant<QPushButton * Form1::*, QLineEdit * Form1::*, QGroupBox * Form1::*,
                                QRadioButton * Form1::*, QLabel * Form1::*>;

    const char *name; // the objectName
    Member member;
    QGroupBox *Form1::*container; // nullptr: the client area; frames come before what they hold
    const char16_t *caption;      // a text field's initial text
    QRect twips;                  // from the container's top-left corner
    int tabIndex;
    // nullptr: what the caption says, or for a field a label names, that
    // label's caption.
    const char16_t *accessibleName;
    const char16_t *accessibleDescription;
    QLineEdit *Form1::*labelledField; // a label: the field it names
};

// One entry of the menu bar: a top menu, or an item of the last top menu
// above it. A caption of "-" is a separator.
struct Form1MenuEntry
{
    using Member = std::variant<QMenu * Form1::*, QAction * Form1::*>;

    const char *name; // the objectName
    Member member;
    const char16_t *caption;
    QKeyCombination shortcut;              // Qt::Key_unknown (the default): none
    void (Form1::*handler)();              // items only
    const char16_t *accessibleName;        // top menus only; items are read by their captions
    const char16_t *accessibleDescription; // top menus only
};

} // namespace velkor
