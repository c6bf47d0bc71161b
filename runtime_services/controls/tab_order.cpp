/*
 * Sorts controls by tab index, then links each focusable one to its predecessor.
 */
#include "tab_order.h"

#include <QWidget>

#include <algorithm>

namespace velkor {

void setTabOrderByIndex(std::vector<TabStop> stops)
{
    std::sort(stops.begin(), stops.end(),
              [](const TabStop &a, const TabStop &b) { return a.tabIndex < b.tabIndex; });
    QWidget *previous = nullptr;
    for (const TabStop &stop : stops) {
        if (stop.widget->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        if (previous) {
            QWidget::setTabOrder(previous, stop.widget);
        }
        // Skipped controls never get here: with a label at index 2, the control at 1 links
        // straight to 3.
        previous = stop.widget;
    }
}

} // namespace velkor
