#include "entry_rules.h"

#include "key_filter.h"
#include "locale_number.h"
#include "services.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

namespace velkor {

EntryRules::EntryRules(const EntryFields &fields, Services &services, const LocaleNumbers &numbers,
                       QObject *parent)
    : QObject(parent), m_surface(fields.surface), m_text1(fields.amountField),
      m_text2(fields.tenthsRateField), m_text3(fields.perCentRateField),
      m_text4(fields.afterDiscountField), m_text5(fields.discountField), m_services(services),
      m_numbers(numbers)
{
    if (m_surface) {
        m_surface->installEventFilter(this);
    }
    for (QLineEdit *field :
         {m_text1.data(), m_text2.data(), m_text3.data(), m_text4.data(), m_text5.data()}) {
        if (field) {
            field->installEventFilter(this);
        }
    }
    // textChanged, not textEdited: the rules hold for every change, whoever
    // makes it (typing, paste, the pad, setText).
    if (m_text1) {
        connect(m_text1, &QLineEdit::textChanged, this, &EntryRules::text1Change);
    }
    if (m_text2) {
        connect(m_text2, &QLineEdit::textChanged, this, &EntryRules::text2Change);
    }
    if (m_text3) {
        connect(m_text3, &QLineEdit::textChanged, this, &EntryRules::text3Change);
    }
}

bool EntryRules::isEntryField(const QObject *object) const
{
    return object && (object == m_text1 || object == m_text2 || object == m_text3);
}

bool EntryRules::eventFilter(QObject *watched, QEvent *event)
{
    if (m_surface && watched == m_surface) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Presses on labels, frames, option buttons and disabled controls
            // are passed on to the surface too; surfaceMouseDown tells them apart.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            surfaceMouseDown(m_surface, mouse->position().toPoint(), mouse->button());
        }
        return false;
    }

    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field || !field->isEnabled()) {
        return false;
    }
    const KeyFilterRule rule = field == m_text1 ? KeyFilterRule::Amount : KeyFilterRule::Rate;

    switch (event->type()) {
    case QEvent::KeyPress:
        return isEntryField(field) && filterKeyPress(field, rule, static_cast<QKeyEvent *>(event));
    case QEvent::InputMethod: {
        if (!isEntryField(field)) {
            return false;
        }
        auto *input = static_cast<QInputMethodEvent *>(event);
        if (isRepeatedCommit(field, *input)) {
            // The repeated commit comes once; a cancelled composition's copies
            // may come more than once.
            if (input->commitString() == m_lastComposition) {
                m_lastComposition.clear();
            }
            return true;
        }
        followComposition(field, *input);
        filterCommit(field, rule, input);
        return false;
    }
    case QEvent::MouseButtonRelease: {
        // On release, not on press: the line edit's own press handling places
        // the cursor and would undo a selection made then. The release that
        // ends a double-click is not a further click, so Text4 and Text5 keep
        // what the line edit's double-click selected.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton) {
            return false;
        }
        const bool endsDoubleClick = m_doubleClickedField == field;
        m_doubleClickedField = nullptr;
        if (!endsDoubleClick && field->rect().contains(mouse->position().toPoint())) {
            field->selectAll();
        }
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton) {
            return false;
        }
        m_doubleClickedField = field;
        if (isEntryField(field)) {
            field->selectAll();
            field->setText(QString());
        }
        return false;
    }
    default:
        return false;
    }
}

bool EntryRules::filterKeyPress(QLineEdit *field, KeyFilterRule rule, QKeyEvent *event)
{
    const QString typed = event->text();
    // The line edit inserts nothing for these (Ctrl+V, Ctrl+C, ... come with
    // a letter as their text on some platforms); leave them to its shortcuts.
    if (typed.isEmpty() || field->isReadOnly() || event->modifiers() == Qt::ControlModifier ||
        event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
        return false;
    }
    const QString accepted = acceptedKeyText(
        rule, typed, {field->text(), field->selectionStart(), field->selectionLength()});
    if (accepted == typed) {
        return false;
    }
    if (!accepted.isEmpty()) {
        field->insert(accepted);
    }
    return true;
}

void EntryRules::filterCommit(QLineEdit *field, KeyFilterRule rule, QInputMethodEvent *event)
{
    const QString committed = event->commitString();
    if (committed.isEmpty() || field->isReadOnly()) {
        return;
    }
    QString accepted = acceptedKeyText(
        rule, committed, {field->text(), field->selectionStart(), field->selectionLength()});
    // A rate field is a few characters wide: ２．５ would show only its end
    // while typed and its start afterwards. What the filter let through goes
    // in with the digits and signs in the ASCII forms the reader reads them
    // as, so the value, the limit and the one-point rule are unchanged.
    if (rule == KeyFilterRule::Rate) {
        accepted = narrowNumberForms(accepted);
    }
    if (accepted != committed) {
        event->setCommitString(accepted, event->replacementStart(), event->replacementLength());
    }
}

// When the focus leaves a field with a composition open (a click elsewhere, a
// box opening) or a click lands in it, Qt's ibus plugin commits the
// composition into the field itself and resets the input context; ibus then
// commits the same text once more, as it does on a reset for engines such as
// mozc, and that copy arrives wherever the focus is by then: an amount
// composed in Text1 would land in the rate field the user clicked as well,
// and a field just cleared would get it back. A commit into a field with no
// composition open that repeats the one just committed, with no composition
// begun since, is that copy; text typed again is composed (shown) first.
//
// A composition the user cancelled (Escape empties it) is still held by the
// plugin and by ibus, and the same reset commits it at the next focus change
// (once into the field it was composed in, once more wherever the focus has
// gone): text the user threw away would come back, and a rate over its limit
// would open a box. Until a new composition begins, no commit of that text
// is taken.
bool EntryRules::isRepeatedCommit(const QLineEdit *field, const QInputMethodEvent &event) const
{
    const QString &committed = event.commitString();
    if (committed.isEmpty() || !event.preeditString().isEmpty() || m_composingField == field) {
        return false;
    }
    return committed == m_cancelledComposition ||
           (!m_lastComposition.isEmpty() && committed == m_lastComposition);
}

void EntryRules::followComposition(QLineEdit *field, const QInputMethodEvent &event)
{
    if (!event.preeditString().isEmpty()) {
        m_composingField = field;
        m_preedit = event.preeditString();
        m_lastComposition.clear();
        m_cancelledComposition.clear();
    } else if (m_composingField == field) {
        // Committed, or cancelled: gone with nothing committed.
        m_composingField = nullptr;
        m_lastComposition = event.commitString();
        if (m_lastComposition.isEmpty()) {
            m_cancelledComposition = m_preedit;
        }
        m_preedit.clear();
    }
}

void EntryRules::text1Change()
{
    // A lone zero is no amount; clearing it raises a further change, which
    // finds "" and does nothing.
    if (m_text1 && m_text1->text() == u"0") {
        m_text1->setText(QString());
    }
}

void EntryRules::text2Change()
{
    enforceRateLimit(m_text2, 10, QStringLiteral("10割までです。"), m_isText2BoxOpen);
}

void EntryRules::text3Change()
{
    enforceRateLimit(m_text3, 100, QStringLiteral("100％までです。"), m_isText3BoxOpen);
}

void EntryRules::enforceRateLimit(QLineEdit *field, int limit, const QString &prompt,
                                  bool &isBoxOpen)
{
    // A change while the box is open (the box runs an event loop) needs no
    // second box: the field is cleared as soon as the open one closes.
    if (!field || isBoxOpen) {
        return;
    }
    // The calculation's own exact reader, so that the rule and the
    // calculation agree on every text ("10.00000000000000001" is over 10).
    const std::optional<ExactDecimal> value = m_numbers.read(field->text(), NumberRole::Rate);
    if (!value || *value <= ExactDecimal::fromInteger(limit)) {
        return;
    }

    // The box opens from inside the field's own textChanged, so that
    // whoever changed the text (the pad, a paste) finds it cleared once the
    // change returns. The field may be hidden or disabled meanwhile but not
    // deleted, since the line edit's own code resumes after we return; the
    // window never deletes it, closing ends the event loops instead.
    isBoxOpen = true;
    const QPointer<EntryRules> self(this);
    const QPointer<QLineEdit> guardedField(field);
    m_services.messageBox(prompt, MbOkExclamation, QStringLiteral("エラー"));
    if (!self) {
        return;
    }
    if (guardedField) {
        guardedField->setText(QString());
    }
    isBoxOpen = false;
}

void EntryRules::surfaceMouseDown(QWidget *surface, const QPoint &pos, Qt::MouseButton button)
{
    if (button != Qt::RightButton || surface->childAt(pos) != nullptr) {
        return;
    }
    // A composition open in Text1 is text the user sees there, though the
    // field holds none of it yet: the paste would replace it once the box
    // had taken the focus and committed it.
    if (!m_text1 || !m_text1->text().isEmpty() || m_composingField == m_text1) {
        return;
    }
    const QPointer<EntryRules> self(this);
    const int answer = m_services.messageBox(QStringLiteral("貼り付けますか？"),
                                             MbOkCancelInformation, QStringLiteral("確認"));
    if (!self || !m_text1 || answer != MbAnswerOk) {
        return;
    }
    // Unfiltered: the key filter sees only keys, but the change rule runs.
    // A text longer than the field holds would be cut without a word, and a
    // figure cut short is a wrong one: it is refused with a beep.
    const QString pasted = m_services.clipboardText();
    if (pasted.size() > m_text1->maxLength()) {
        m_services.beep();
        return;
    }
    m_text1->setText(pasted);
}

} // namespace velkor
