/*
 * Opens real message boxes through QtServices, answers them from a timer and checks the returned
 * number; clipboard text and screen size are compared with Qt's own values. messageBox doesn't
 * return until the box is answered, so whenBoxOpens has to be called before it. The timer then
 * fires while the box is open, runs the test's checks on it and closes it. The checks write to
 * locals of the test, which outlive that call.
 */
#include "qt_services.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

using velkor::QtServices;

// Test data columns carry their values through Qt's meta-type system, so the enum is declared to
// it.
Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace {

// The ways to end a box. ClickCancel may only be used with a style that has a Cancel button, since
// the button pointer is used unchecked.
enum class Answer { PressEnter, PressEscape, ClickCancel, CloseWindow };

// Runs check on the message box as soon as it is open, then answers it.
void whenBoxOpens(std::function<void(QMessageBox *)> check, Answer answer)
{
    // On the heap because this function returns before the box opens; the timer deletes itself
    // once it has found the box.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // Captures by value, as the parameters are gone by the time the timer fires.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, check, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // No message box is open yet, so the next tick 10 ms later tries again.
        if (!box) {
            return;
        }
        // Stopped before the checks and the answer, so that events handled during them can't start
        // a second round.
        timer->stop();
        timer->deleteLater();
        // A failed check returns only from the check itself, so the box is still answered and the
        // test doesn't hang.
        check(box);
        switch (answer) {
        case Answer::PressEnter:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Answer::PressEscape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Answer::ClickCancel:
            QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
            break;
        case Answer::CloseWindow:
            box->close();
            break;
        }
    });
    timer->start();
}

} // namespace

// The macro has to stand outside any named or unnamed namespace, hence its place below the
// helpers.
Q_DECLARE_METATYPE(Answer)

class QtServicesTest : public QObject
{
    Q_OBJECT

private slots:
    void messageBoxAnswers_data();
    void messageBoxAnswers();
    void messageBoxShowsTextAsGiven();
    void messageBoxIsModalToTheActiveWindow();
    void readsClipboardText();
    void screenSizeIsInTwips();
};

// Each row gives its values in the order of the columns. The expected number is 1 for OK and 2 for
// Cancel, so Escape gives 1 with style 0, which has no Cancel, and 2 with style 65.
void QtServicesTest::messageBoxAnswers_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<bool>("hasCancel");
    QTest::addColumn<int>("expected");

    QTest::newRow("style 0 has no icon and answers OK to Enter")
        << 0 << Answer::PressEnter << QMessageBox::NoIcon << false << 1;
    QTest::newRow("style 0 answers OK to Escape, its only button")
        << 0 << Answer::PressEscape << QMessageBox::NoIcon << false << 1;
    QTest::newRow("style 48 shows the warning icon and answers OK")
        << 48 << Answer::PressEnter << QMessageBox::Warning << false << 1;
    QTest::newRow("style 65 shows information with OK as default")
        << 65 << Answer::PressEnter << QMessageBox::Information << true << 1;
    QTest::newRow("style 65 answers Cancel to Escape")
        << 65 << Answer::PressEscape << QMessageBox::Information << true << 2;
    QTest::newRow("style 65 answers Cancel to its Cancel button")
        << 65 << Answer::ClickCancel << QMessageBox::Information << true << 2;
    QTest::newRow("style 65 answers Cancel when the window is closed")
        << 65 << Answer::CloseWindow << QMessageBox::Information << true << 2;
}

void QtServicesTest::messageBoxAnswers()
{
    QFETCH(int, style);
    QFETCH(Answer, answer);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(bool, hasCancel);
    QFETCH(int, expected);

    // Proves that a box really opened; otherwise a plain return of the right number would pass.
    bool checked = false;
    whenBoxOpens(
        [&](QMessageBox *box) {
            checked = true;
            QCOMPARE(box->icon(), icon);
            QVERIFY(box->button(QMessageBox::Ok));
            QCOMPARE(box->button(QMessageBox::Cancel) != nullptr, hasCancel);
            QCOMPARE(box->buttons().size(), hasCancel ? 2 : 1);
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        },
        answer);
    QtServices services;
    QCOMPARE(services.messageBox(u"本文"_qs, style, u"エラー"_qs), expected);
    QVERIFY(checked);
}

void QtServicesTest::messageBoxShowsTextAsGiven()
{
    // Tags, a line break and an ampersand would each look different if the text were taken as rich
    // text.
    const QString prompt = u"<b>10</b> 以下の数値を入力してください。\n & more"_qs;
    QString shownText;
    QString shownTitle;
    // Starts at a value other than the expected one, so the last comparison fails if the check
    // never ran.
    Qt::TextFormat format = Qt::AutoText;
    whenBoxOpens(
        [&](QMessageBox *box) {
            shownText = box->text();
            shownTitle = box->windowTitle();
            format = box->textFormat();
        },
        Answer::PressEnter);
    QtServices().messageBox(prompt, 48, u"エラー"_qs);
    QCOMPARE(shownText, prompt);
    QCOMPARE(shownTitle, u"エラー"_qs);
    QCOMPARE(format, Qt::PlainText);
}

void QtServicesTest::messageBoxIsModalToTheActiveWindow()
{
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    // Activation is asynchronous, and the box can only take the window as its parent once it is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QWidget *parent = nullptr;
    whenBoxOpens([&](QMessageBox *box) { parent = box->parentWidget(); }, Answer::PressEnter);
    QtServices().messageBox(u"x"_qs, 0, u"t"_qs);
    QCOMPARE(parent, &window);
}

void QtServicesTest::readsClipboardText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    QtServices services;

    clipboard->setText(u"１２３４"_qs);
    QCOMPARE(services.clipboardText(), u"１２３４"_qs);

    // The clipboard takes ownership, so the test must not delete this object. It holds data but no
    // text, which must give an empty string.
    auto *imageOnly = new QMimeData;
    imageOnly->setData("image/png", QByteArray("\x89PNG", 4));
    clipboard->setMimeData(imageOnly);
    QCOMPARE(services.clipboardText(), QString(""));

    clipboard->clear();
    QCOMPARE(services.clipboardText(), QString(""));
}

void QtServicesTest::screenSizeIsInTwips()
{
    const QSize pixels = QGuiApplication::primaryScreen()->size();
    QVERIFY(!pixels.isEmpty());
    // Fifteen twips per pixel both ways: 1920 by 1080 pixels give 28800 by 16200.
    QCOMPARE(QtServices().screenSizeTwips(), pixels * 15);
}

QTEST_MAIN(QtServicesTest)
#include "qt_services_test.moc"
