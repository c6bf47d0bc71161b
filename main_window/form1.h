#pragma once

#include "discount.h"
#include "form1_table.h"
#include "locale_number.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>
#include <span>

class QButtonGroup;

namespace velkor {

class EntryRules;
class Form3;
class HelpViewer;
class Services;
struct SettingsSnapshot;
class SettingsStore;

// The main window: the amount, the discount method with one rate field per
// method, the rounding rule, the calculation and its two results, and the menu
// bar. Its life is the program's: closing it saves its position and ends the
// program, pad and help window included.
class Form1 : public QMainWindow
{
    Q_OBJECT
public:
    // services and store must outlive the window. The locale is QLocale() at
    // construction (tests pin it with QLocale::setDefault first). The stored
    // position and choices are restored here, before the first show.
    Form1(Services &services, SettingsStore &store, QWidget *parent = nullptr);
    ~Form1() override;

    // The calculation: reads the amount and the selected method's rate, writes
    // the amount after discount and the discount, then rewrites the three
    // amounts in currency format. Beeps and changes nothing on bad input.
    void Command1_Click();

    // Stores the window's position, as closing does; the desktop session asks
    // for it too, without the program ending.
    void savePosition();

    // The pad while it is open (null otherwise), and the help viewer once it
    // has been asked for.
    Form3 *pad() const;
    HelpViewer *helpViewer() const;

    // The window as it is designed, the only place each control and menu
    // entry is described: construction, the accessible names and the tests
    // all read it.
    static std::span<const Form1Control> controlTable();
    static std::span<const Form1MenuEntry> menuTable();

    // Controls, named as the window defines them.
    QLineEdit *Text1 = nullptr;      // amount before discount
    QGroupBox *Frame1 = nullptr;     // how the discount is expressed
    QRadioButton *Option1 = nullptr; // tenths (割)
    QRadioButton *Option2 = nullptr; // per cent
    QGroupBox *Frame2 = nullptr;     // frame of the tenths rate
    QLineEdit *Text2 = nullptr;      // rate in tenths
    QLabel *Label2 = nullptr;        // "割引", tenths off
    QGroupBox *Frame3 = nullptr;     // frame of the per-cent rate
    QLineEdit *Text3 = nullptr;      // rate in per cent
    QLabel *Label3 = nullptr;        // "％引", per cent off
    QGroupBox *Frame4 = nullptr;     // how fractions are handled
    QRadioButton *Option3 = nullptr; // round half up
    QRadioButton *Option4 = nullptr; // truncate
    QPushButton *Command1 = nullptr; // Calculate, the window's Enter button
    QLineEdit *Text4 = nullptr;      // result: amount after discount (read-only)
    QLineEdit *Text5 = nullptr;      // result: discount amount (read-only)
    QLabel *Label4 = nullptr;        // "元の金額", names Text1
    QLabel *Label6 = nullptr;        // "割引後の金額", names Text4
    QLabel *Label1 = nullptr;        // "割引額", names Text5

    // Menus.
    QMenu *sosa = nullptr;      // operations menu
    QAction *keisan = nullptr;  // calculate, Ctrl+K
    QAction *sujinyu = nullptr; // numeric pad, Ctrl+S
    QAction *haihun = nullptr;  // separator
    QAction *end = nullptr;     // exit, Ctrl+E
    QMenu *helps = nullptr;     // help menu
    QAction *help = nullptr;    // help topics, F1
    QAction *haihun2 = nullptr; // separator
    QAction *version = nullptr; // About box

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void buildTabOrder();
    void watchControls();

    void Option1_Click();
    void Option2_Click();
    void Option3_Click();
    void Option4_Click();
    void applyMethodStates(DiscountMethod method);

    void restorePosition(const SettingsSnapshot &stored);
    void restoreChoices(const SettingsSnapshot &stored);
    struct EdgeTexts
    {
        QString top;
        QString left;
    };
    EdgeTexts centredEdgeTexts(const QSize &frame) const;
    QPoint centredPosition(const QSize &frame) const;

    void keisan_Click();
    void sujinyu_Click();
    void end_Click();
    void help_Click();
    void version_Click();

    bool isClaimedShortcut(const QKeyEvent &event) const;

    Services &m_services;
    SettingsStore &m_store;
    LocaleNumbers m_numbers;
    QButtonGroup *m_methodGroup = nullptr;
    QButtonGroup *m_roundingGroup = nullptr;
    EntryRules *m_entryRules = nullptr;
    QPointer<Form3> m_pad;
    std::unique_ptr<HelpViewer> m_helpViewer; // stands for the common dialog's help call
    // Centres an edge with nothing stored for it once the window is framed.
    QPointer<QObject> m_centring;
    // The method whose rate field is enabled; nothing while the designed
    // selection stands for a stored text that is no method. The pad follows it.
    std::optional<DiscountMethod> m_method;
};

} // namespace velkor
