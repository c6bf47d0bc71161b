/*
 * Feeds hand-built Windows session messages to a WindowsSessionFilter whose two callbacks drive a
 * SessionEvents object, and counts the save and end signals that come out. The data rows each give
 * a message sequence with the counts it must produce; a second test covers input that must produce
 * no signal. The last test builds no filter of its own and sends its message through the event
 * dispatcher instead. No window is opened and no real logoff takes place.
 */
#include "session_events.h"
#include "windows_session.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QSignalSpy>
#include <QTest>

#include <qt_windows.h>

using velkor::SessionEvents;
using velkor::WindowsSessionFilter;

// One message as each top-level window receives it: its kind and wParam.
struct SessionMessage
{
    UINT message;
    WPARAM wParam;
};
// Lets the list travel through QTest's data table, which stores each cell as a QVariant; addColumn
// and QFETCH both need the type known.
Q_DECLARE_METATYPE(QList<SessionMessage>)

class WindowsSessionTest : public QObject
{
    Q_OBJECT
private slots:
    void messagesBecomeSessionRequests_data();
    void messagesBecomeSessionRequests();
    void otherMessagesAndEventTypesAreLeftAlone();
    void theApplicationDeliversToTheFilter();
};

void WindowsSessionTest::messagesBecomeSessionRequests_data()
{
    QTest::addColumn<QList<SessionMessage>>("messages");
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("ends");

    // Windows asks with WM_QUERYENDSESSION, then reports the outcome with WM_ENDSESSION: a wParam
    // of TRUE means the session ends, FALSE that it goes on.
    const SessionMessage query{WM_QUERYENDSESSION, 0};
    const SessionMessage ending{WM_ENDSESSION, TRUE};
    const SessionMessage cancelled{WM_ENDSESSION, FALSE};
    QTest::newRow("a logoff saves, then closes") << QList<SessionMessage>{query, ending} << 1 << 1;
    QTest::newRow("two windows asked: one save and one close")
        << QList<SessionMessage>{query, query, ending, ending} << 1 << 1;
    QTest::newRow("a cancelled logoff saves and goes on")
        << QList<SessionMessage>{query, cancelled} << 1 << 0;
    // The cancellation between the queries makes the second one count: 2 saves here, against 1 for
    // the back-to-back queries above.
    QTest::newRow("a logoff after a cancelled one saves again and closes")
        << QList<SessionMessage>{query, cancelled, query, ending} << 2 << 1;
    QTest::newRow("an end without a query still closes") << QList<SessionMessage>{ending} << 0 << 1;
}

void WindowsSessionTest::messagesBecomeSessionRequests()
{
    QFETCH(QList<SessionMessage>, messages);
    QFETCH(int, saves);
    QFETCH(int, ends);

    // Made anew for each row, so no row starts with a save or end already counted. The callbacks
    // hold it by reference, so it is declared before the filter and outlives it.
    SessionEvents session;
    QSignalSpy saved(&session, &SessionEvents::saveRequested);
    QSignalSpy ended(&session, &SessionEvents::endRequested);
    WindowsSessionFilter filter([&session] { session.checkpoint(); },
                                [&session] { session.end(); });
    for (const SessionMessage &m : std::as_const(messages)) {
        MSG msg = {};
        msg.message = m.message;
        msg.wParam = m.wParam;
        qintptr result = 0;
        // Qt must see them too: it answers the query and ends the loop.
        QVERIFY(!filter.nativeEventFilter("windows_generic_MSG", &msg, &result));
    }
    QCOMPARE(saved.count(), saves);
    QCOMPARE(ended.count(), ends);
}

void WindowsSessionTest::otherMessagesAndEventTypesAreLeftAlone()
{
    SessionEvents session;
    QSignalSpy saved(&session, &SessionEvents::saveRequested);
    QSignalSpy ended(&session, &SessionEvents::endRequested);
    WindowsSessionFilter filter([&session] { session.checkpoint(); },
                                [&session] { session.end(); });
    MSG close = {};
    close.message = WM_CLOSE;
    MSG query = {};
    query.message = WM_QUERYENDSESSION;
    qintptr result = 0;
    QVERIFY(!filter.nativeEventFilter("windows_generic_MSG", &close, &result));
    // A message that would ask for a save, but under another event type: the type alone must rule
    // it out.
    QVERIFY(!filter.nativeEventFilter("windows_dispatcher_MSG", &query, &result));
    QVERIFY(!filter.nativeEventFilter("windows_generic_MSG", nullptr, &result));
    QCOMPARE(saved.count(), 0);
    QCOMPARE(ended.count(), 0);
}

// The program's SessionEvents listens by itself: a message the application
// filters reaches it.
void WindowsSessionTest::theApplicationDeliversToTheFilter()
{
    SessionEvents session;
    QSignalSpy ended(&session, &SessionEvents::endRequested);
    MSG ending = {};
    ending.message = WM_ENDSESSION;
    ending.wParam = TRUE;
    qintptr result = 0;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QVERIFY(dispatcher);
    // The filters run inside this call, so the count can be checked at once without spinning an
    // event loop.
    dispatcher->filterNativeEvent("windows_generic_MSG", &ending, &result);
    QCOMPARE(ended.count(), 1);
}

QTEST_GUILESS_MAIN(WindowsSessionTest)
#include "windows_session_test.moc"
