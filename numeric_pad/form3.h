#pragma once

#include "form3_table.h"
#include "pad_host.h"

#include <QPoint>
#include <QWidget>

#include <array>
#include <optional>
#include <span>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace velkor {

class Services;

// The numeric pad: a small tool window of calculator keys that edit one of the
// main window's entry fields at a time and start its calculation.
//
// Every control's objectName is its name: "Combo1", "Command2", "Command5",
// "Command6", "Command8", and "Command7_0" to "Command7_9" for the digit keys
// (the suffix is the index; index i enters digit i + 1, index 9 enters 0).
//
// The pad keeps no copy of what the keys act on: the target field is worked
// out afresh at every press from the selector and the main window's selected
// discount method, and every write goes through the field's setText so the
// main window's change rules see it like any other change.
//
// It deletes itself when closed and places itself beside the main window the
// first time it is shown.
class Form3 : public QWidget
{
    Q_OBJECT
public:
    Form3(const PadHost &host, Services &services, QWidget *parent = nullptr);
    ~Form3() override;

    // Where the pad's outer frame goes when it is first shown (padPlacement):
    // beside the main window's outer frame, on the right where the pad fits
    // on that window's screen, else on the left, else wherever on the screen
    // it covers least of that window and none of its title bar. Nothing when
    // there is no main window to sit beside.
    std::optional<QPoint> placementFor(const QWidget *mainWindow) const;

    // The pad as it is designed, the only place each control is described.
    static std::span<const Form3Control> controlTable();

    QComboBox *Combo1 = nullptr;              // target selector: amount or discount rate
    QPushButton *Command2 = nullptr;          // 計算: runs the main window's calculation
    QPushButton *Command5 = nullptr;          // ←: drops the target's last character
    QPushButton *Command6 = nullptr;          // AC: clears the target
    std::array<QPushButton *, 10> Command7{}; // digit keys; index i enters (i + 1) % 10
    QPushButton *Command8 = nullptr;          // ".": decimal point for the selected rate field

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Command7_Click(int index);
    void Command8_Click();
    void Command5_Click();
    void Command6_Click();
    void Command2_Click();
    void Combo1_Change();
    void Form_MouseMove();
    void Command7_MouseMove(int index);

    void appendTo(QLineEdit *field, QChar character);
    void updateDecimalPointKey();
    QWidget *bind(QComboBox *Form3::*member, const Form3Control &row);
    QWidget *bind(QPushButton *Form3::*member, const Form3Control &row);
    QWidget *bind(DigitKey key, const Form3Control &row);

    QLineEdit *targetField() const;
    QLineEdit *rateField() const;

    PadHost m_host;
    Services &m_services;
    bool m_isPlaced = false;
};

} // namespace velkor
