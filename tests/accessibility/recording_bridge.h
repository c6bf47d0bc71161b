#pragma once

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QString>

namespace velkor::test {

// What an assistive tool was told: each accessibility event Qt passed to its
// platform bridges, with the object's name and, for value changes, the value.
struct SeenAccessibilityEvent
{
    QString objectName;
    QAccessible::Event type;
    QString value;
};

// Every event since the last clear. The recording bridge is linked into the
// test executable as a static plugin, so Qt hands it each event the way it
// hands them to the AT-SPI or UI Automation bridge.
QList<SeenAccessibilityEvent> &seenAccessibilityEvents();

} // namespace velkor::test
