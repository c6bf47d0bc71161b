/*
 * Raises real signals in the test's own process and checks what a ShutdownSignals object makes of
 * them: one shutdownRequested per raise, carrying the signal's number and emitted once the event
 * loop runs. Signal actions belong to the whole process, so the tests that install one of their
 * own keep the original and put it back at the end. Scoped blocks end the object early where a
 * test looks at what its destructor leaves behind.
 */
#include "shutdown_signals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

using velkor::ShutdownSignals;

class ShutdownSignalsTest : public QObject
{
    Q_OBJECT

private slots:
    void signalBecomesOneQtSignal_data();
    void signalBecomesOneQtSignal();
    void signalsInARowArriveInOrder();
    void previousHandlerIsBackAfterwards();
    void defaultActionIsIgnoredAfterwards_data();
    void defaultActionIsIgnoredAfterwards();
    void onlyTheFirstOfTwoObjectsListens();
};

void ShutdownSignalsTest::signalBecomesOneQtSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM from a session manager or kill") << int(SIGTERM);
    QTest::newRow("SIGHUP when the terminal goes away") << int(SIGHUP);
    QTest::newRow("SIGINT from Ctrl+C") << int(SIGINT);
}

void ShutdownSignalsTest::signalBecomesOneQtSignal()
{
    QFETCH(int, signalNumber);
    ShutdownSignals signals_;
    QSignalSpy spy(&signals_, &ShutdownSignals::shutdownRequested);

    // raise() returns only after the handler has run, so a count of 0 next shows that the handler
    // itself emits nothing.
    QCOMPARE(::raise(signalNumber), 0);
    // Delivered from the event loop, never from inside the handler.
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), signalNumber);

    // Nothing more follows.
    QTest::qWait(50);
    // wait() returned at the first emission; a duplicate could only show up during the extra 50
    // ms.
    QCOMPARE(spy.count(), 1);
}

void ShutdownSignalsTest::signalsInARowArriveInOrder()
{
    ShutdownSignals signals_;
    QSignalSpy spy(&signals_, &ShutdownSignals::shutdownRequested);
    QCOMPARE(::raise(SIGHUP), 0);
    QCOMPARE(::raise(SIGTERM), 0);
    // Both signals are pending before the event loop runs, and wait() could return after just one,
    // so this polls for the total.
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toInt(), int(SIGHUP));
    QCOMPARE(spy.at(1).at(0).toInt(), int(SIGTERM));
}

namespace {
// A type that a signal handler may write. It is never reset, so the 0 check relies on no earlier
// run.
volatile sig_atomic_t g_previousHandlerRan = 0;
extern "C" void previousHandler(int)
{
    g_previousHandlerRan = 1;
}
} // namespace

void ShutdownSignalsTest::previousHandlerIsBackAfterwards()
{
    struct sigaction mine = {};
    mine.sa_handler = previousHandler;
    sigemptyset(&mine.sa_mask);
    struct sigaction original = {};
    // Installed before the object exists, so this is the handler it has to bring back.
    QCOMPARE(::sigaction(SIGTERM, &mine, &original), 0);

    {
        ShutdownSignals signals_;
        QSignalSpy spy(&signals_, &ShutdownSignals::shutdownRequested);
        QCOMPARE(::raise(SIGTERM), 0);
        QVERIFY(spy.wait(5000));
        QCOMPARE(g_previousHandlerRan, sig_atomic_t(0));
    }

    QCOMPARE(::raise(SIGTERM), 0);
    QCOMPARE(g_previousHandlerRan, sig_atomic_t(1));
    ::sigaction(SIGTERM, &original, nullptr);
}

void ShutdownSignalsTest::defaultActionIsIgnoredAfterwards_data()
{
    signalBecomesOneQtSignal_data();
}

// The object ends as the program does; a signal that would end the process
// by default no longer does from then on.
void ShutdownSignalsTest::defaultActionIsIgnoredAfterwards()
{
    QFETCH(int, signalNumber);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    struct sigaction original = {};
    // Set explicitly: an inherited SIG_IGN, as SIGHUP has under nohup, would prove nothing below.
    QCOMPARE(::sigaction(signalNumber, &byDefault, &original), 0);
    {
        ShutdownSignals signals_;
    }
    struct sigaction after = {};
    QCOMPARE(::sigaction(signalNumber, nullptr, &after), 0);
    QVERIFY(after.sa_handler == SIG_IGN);
    QCOMPARE(::raise(signalNumber), 0); // the test would end here otherwise
    ::sigaction(signalNumber, &original, nullptr);
}

void ShutdownSignalsTest::onlyTheFirstOfTwoObjectsListens()
{
    ShutdownSignals first;
    QSignalSpy firstSpy(&first, &ShutdownSignals::shutdownRequested);
    // Must precede the second constructor; the test also fails if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("another instance"));
    {
        ShutdownSignals second;
        QSignalSpy secondSpy(&second, &ShutdownSignals::shutdownRequested);
        QCOMPARE(::raise(SIGINT), 0);
        QVERIFY(firstSpy.wait(5000));
        QCOMPARE(secondSpy.count(), 0);
    }
    // The second object's end leaves the first one's handlers in place.
    QCOMPARE(::raise(SIGINT), 0);
    // The spy counts from its creation: one from inside the block plus this one makes 2.
    QTRY_COMPARE(firstSpy.count(), 2);
}

QTEST_GUILESS_MAIN(ShutdownSignalsTest)
#include "shutdown_signals_test.moc"
