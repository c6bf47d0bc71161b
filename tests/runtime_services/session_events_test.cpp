/*
 * Sends session requests through a SessionEvents object tied to the main window by followSession,
 * then checks the stored position and which windows are still open. The tie has to be made before
 * a request is sent. Positions are stored as text at 15 units per pixel, "Tp" for the y value and
 * "Lf" for x.
 */
#include "application.h"
#include "form1.h"
#include "form3.h"
#include "main_window_fixture.h"
#include "session_events.h"
#include "stored_text.h"

#include <QPointer>
#include <QTest>

using velkor::Form1;
using velkor::SessionEvents;

// What the main window does for each request the desktop session makes, fed
// in where the platform code feeds it (X11 through Qt and libICE, Windows
// through its end-of-session messages).
class SessionEventsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row too, so both requests start from their
    // own set-up.
    void init() { m_fixture.setUp(); }
    void cleanup() { m_fixture.tearDown(); }

    void everySaveRequestSavesAndTheProgramGoesOn_data();
    void everySaveRequestSavesAndTheProgramGoesOn();
    void theEndClosesThroughTheClosingPath();

private:
    QString stored(const char *key)
    {
        return velkor::test::storedText(m_fixture.storeFilePath(), QString::fromLatin1(key),
                                        QStringLiteral("absent"));
    }

    velkor::test::MainWindowFixture m_fixture;
};

void SessionEventsTest::everySaveRequestSavesAndTheProgramGoesOn_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("a checkpoint") << "checkpoint";
    QTest::newRow("a session manager gone away") << "managerLost";
}

void SessionEventsTest::everySaveRequestSavesAndTheProgramGoesOn()
{
    QFETCH(QString, request);
    SessionEvents session;
    Form1 &window = m_fixture.shownWindow();
    velkor::followSession(window, session);
    // A QPointer turns null when the pad is deleted, which lets the tests tell a living pad from a
    // destroyed one.
    const QPointer<velkor::Form3> pad = m_fixture.openPad();
    QVERIFY(pad);

    const auto ask = [&] {
        if (request == QLatin1String("checkpoint")) {
            session.checkpoint();
        } else {
            session.managerLost();
        }
    };
    window.move(123, 45);
    // A window system may apply the move late; asking sooner could save the old position.
    QTRY_COMPARE(window.pos(), QPoint(123, 45));
    ask();
    // 45 pixels down times 15 is 675, and 123 across times 15 is 1845.
    QCOMPARE(stored("Tp"), QStringLiteral("675"));
    QCOMPARE(stored("Lf"), QStringLiteral("1845"));

    // Still running, pad and all, and the next request saves afresh.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isVisible());
    QVERIFY(pad && pad->isVisible());
    // A different position, so values left from the first save can't satisfy the second check: 60
    // gives 900 and 30 gives 450.
    window.move(30, 60);
    QTRY_COMPARE(window.pos(), QPoint(30, 60));
    ask();
    QCOMPARE(stored("Tp"), QStringLiteral("900"));
    QCOMPARE(stored("Lf"), QStringLiteral("450"));
    QVERIFY(window.isVisible());
}

void SessionEventsTest::theEndClosesThroughTheClosingPath()
{
    SessionEvents session;
    Form1 &window = m_fixture.shownWindow();
    velkor::followSession(window, session);
    const QPointer<velkor::Form3> pad = m_fixture.openPad();
    QVERIFY(pad);
    window.move(123, 45);
    QTRY_COMPARE(window.pos(), QPoint(123, 45));

    session.end();

    // Checked with no wait, so end() must have closed the window by the time it returns.
    QVERIFY(!window.isVisible());
    QCOMPARE(stored("Tp"), QStringLiteral("675"));
    QCOMPARE(stored("Lf"), QStringLiteral("1845"));
    // Carries out pending deleteLater calls now, since the test doesn't go back to the event loop
    // by itself; only then is the pad's pointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!pad);
}

QTEST_MAIN(SessionEventsTest)
#include "session_events_test.moc"
