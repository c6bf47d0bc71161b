// What the start-up steps that take over from Qt's defaults keep from
// happening, where a test can see it without timing anything.

#include "qt_start.h"

#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The image format plugins mapped into this process.
QStringList imagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return {QStringLiteral("(no /proc/self/maps)")};
    }
    QSet<QString> plugins;
    static const QRegularExpression plugin(QStringLiteral("imageformats/[^\\s]+"));
    for (const QRegularExpressionMatch &match :
         plugin.globalMatch(QString::fromUtf8(maps.readAll()))) {
        plugins.insert(match.captured());
    }
    return plugins.values();
}

} // namespace

class QtStartTest : public QObject
{
    Q_OBJECT

private slots:
    void aMenuBarLoadsNoImagePluginBeforeItsMenusOverflow();
};

// A menu bar builds its overflow button as it is built; with the style Qt
// brings, the button's icon loads every image plugin before the first frame.
void QtStartTest::aMenuBarLoadsNoImagePluginBeforeItsMenusOverflow()
{
    velkor::deferStandardIcons();
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("操作(&O)"));
    window.menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(imagePlugins(), QStringList());
}

QTEST_MAIN(QtStartTest)
#include "qt_start_test.moc"
