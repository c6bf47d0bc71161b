#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QInputMethodEvent;
class QKeyEvent;
class QLineEdit;
class QPoint;
class QWidget;

namespace velkor {

class LocaleNumbers;
class Services;
enum class KeyFilterRule;

// The main window's fields and surface the entry rules act on.
struct EntryFields
{
    QWidget *surface = nullptr;              // the client area below the menu bar (central widget)
    QLineEdit *amountField = nullptr;        // Text1
    QLineEdit *tenthsRateField = nullptr;    // Text2
    QLineEdit *perCentRateField = nullptr;   // Text3
    QLineEdit *afterDiscountField = nullptr; // Text4, read-only
    QLineEdit *discountField = nullptr;      // Text5, read-only
};

// What the fields accept and how they react to the mouse: the key filters
// (typed keys and input-method commits), the change rules that run after every
// change of a text whoever made it, select-all on click, clear on
// double-click, and the paste offered by a right click on the bare window.
class EntryRules : public QObject
{
    Q_OBJECT
public:
    // numbers must outlive the rules; it is read at every change so the
    // rules follow the same reader as the calculation.
    EntryRules(const EntryFields &fields, Services &services, const LocaleNumbers &numbers,
               QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void text1Change();
    void text2Change();
    void text3Change();
    void surfaceMouseDown(QWidget *surface, const QPoint &pos, Qt::MouseButton button);

    // A rate over its limit is reported, then cleared once the box has closed.
    void enforceRateLimit(QLineEdit *field, int limit, const QString &prompt, bool &isBoxOpen);
    bool filterKeyPress(QLineEdit *field, KeyFilterRule rule, QKeyEvent *event);
    void filterCommit(QLineEdit *field, KeyFilterRule rule, QInputMethodEvent *event);
    bool isRepeatedCommit(const QLineEdit *field, const QInputMethodEvent &event) const;
    void followComposition(QLineEdit *field, const QInputMethodEvent &event);
    bool isEntryField(const QObject *object) const;

    // The widgets belong to the window; they are guarded because a message box
    // runs its own event loop, during which the window may go away.
    QPointer<QWidget> m_surface;
    QPointer<QLineEdit> m_text1; // amount before discount
    QPointer<QLineEdit> m_text2; // rate in tenths
    QPointer<QLineEdit> m_text3; // rate in per cent
    QPointer<QLineEdit> m_text4; // result: amount after discount
    QPointer<QLineEdit> m_text5; // result: discount amount
    Services &m_services;
    const LocaleNumbers &m_numbers;
    QPointer<QLineEdit> m_doubleClickedField; // until the release that ends the double-click
    // The field an input method is composing in (its preedit shown there)
    // and what it shows, and, until another composition starts, the text the
    // last one was committed with or the text of the last one the user
    // cancelled.
    QPointer<QLineEdit> m_composingField;
    QString m_preedit;
    QString m_lastComposition;
    QString m_cancelledComposition;
    bool m_isText2BoxOpen = false;
    bool m_isText3BoxOpen = false;
};

} // namespace velkor
