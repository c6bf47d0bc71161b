// A Qt accessibility bridge that records the events it is given, for tests.
// Compiled as a static plugin (QT_STATICPLUGIN) and imported below.

#include "recording_bridge.h"

#include <QAccessibleBridge>
#include <QAccessibleBridgePlugin>
#include <QtPlugin>

namespace velkor::test {

QList<SeenAccessibilityEvent> &seenAccessibilityEvents()
{
    static QList<SeenAccessibilityEvent> events;
    return events;
}

namespace {

class RecordingBridge final : public QAccessibleBridge
{
public:
    void setRootObject(QAccessibleInterface *) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent *event) override
    {
        SeenAccessibilityEvent seen{
            event->object() ? event->object()->objectName() : QString(), event->type(), {}};
        if (event->type() == QAccessible::ValueChanged) {
            seen.value = static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
        }
        seenAccessibilityEvents().append(seen);
    }
};

} // namespace

} // namespace velkor::test

class VelkorRecordingBridgePlugin : public QAccessibleBridgePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "recording_bridge.json")
public:
    // Qt keeps the bridges it creates to the end and never deletes them, so
    // the one bridge lives as long as the program.
    QAccessibleBridge *create(const QString &) override
    {
        static velkor::test::RecordingBridge bridge;
        return &bridge;
    }
};

Q_IMPORT_PLUGIN(VelkorRecordingBridgePlugin)

#include "recording_bridge.moc"
