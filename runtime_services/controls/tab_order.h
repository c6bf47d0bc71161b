#pragma once

#include <vector>

class QWidget;

namespace velkor {

// A control and its place in its window's tab order.
struct TabStop
{
    int tabIndex;
    QWidget *widget;
};

// Chains Tab through the controls from the lowest tab index to the highest.
// A control that takes no focus (a label, a frame) is passed over; Qt skips a
// disabled or hidden one by itself.
void setTabOrderByIndex(std::vector<TabStop> stops);

} // namespace velkor
