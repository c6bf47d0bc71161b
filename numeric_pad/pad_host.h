#pragma once

#include "discount.h"

#include <functional>
#include <optional>

class QLineEdit;
class QWidget;

namespace velkor {

// What the numeric pad may touch of the main window: the three entry fields,
// its calculation, its selected discount method, and the window itself for
// placement. The pad writes the fields' texts directly, so the main window's
// change rules still run.
struct PadHost
{
    QWidget *mainWindow = nullptr;
    QLineEdit *amountField = nullptr;      // Text1
    QLineEdit *tenthsRateField = nullptr;  // Text2
    QLineEdit *perCentRateField = nullptr; // Text3
    std::function<void()> calculate;       // Form1::Command1_Click
    // The method whose rate field the window has enabled, which the rate keys
    // follow; nothing before any choice (a stored text that is no method).
    std::function<std::optional<DiscountMethod>()> method;
};

} // namespace velkor
