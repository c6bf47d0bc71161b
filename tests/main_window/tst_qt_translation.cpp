/*
 * Checks that a message box and the standard context menus show Qt's Japanese texts after
 * loadQtJapanese has run. initTestCase loads the translation once for the tests after it; QTest
 * then runs messageBoxButtons and contextMenuActions once per row of their _data functions. A
 * polling timer reads and closes the modal box, whereas the menus are built and inspected without
 * being opened.
 */
#include "application.h"
#include "qt_services.h"
#include "services.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

// Qt's own texts once the program has loaded Qt's Japanese translation. The
// suite runs under a Japanese locale and under LC_ALL=C: the translation does
// not depend on the locale.
class TestQtTranslation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void contextMenuActions_data();
    void contextMenuActions();
};

void TestQtTranslation::initTestCase()
{
    QVERIFY(velkor::loadQtJapanese(*QCoreApplication::instance()));
}

void TestQtTranslation::messageBoxButtons_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("buttons");

    // The cast gives the value the int type the column declares, which QTest checks when a row is
    // filled.
    QTest::newRow("the paste offer reads OK and キャンセル")
        << int(velkor::MbOkCancelInformation) << QStringList{"OK", "キャンセル"};
    QTest::newRow("a limit message reads OK") << int(velkor::MbOkExclamation) << QStringList{"OK"};
}

// Through the real box the program shows, answered by pressing Escape once it
// is open.
void TestQtTranslation::messageBoxButtons()
{
    QFETCH(int, style);
    QFETCH(QStringList, buttons);

    QStringList shown;
    bool wasOpen = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            return;
        }
        // Stopped before the key press so that no later tick collects the button texts a second
        // time.
        poll.stop();
        wasOpen = true;
        for (const QAbstractButton *button : box->buttons()) {
            shown.append(button->text());
        }
        // Escape ends the modal loop, and messageBox returns. Both kinds of box accept it: Cancel
        // answers the first, and a lone OK button serves as the escape button of the second.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    poll.start();
    velkor::QtServices services;
    services.messageBox(QStringLiteral("貼り付けますか？"), style, QStringLiteral("確認"));

    // Stays false if messageBox returned without a visible QMessageBox, which would otherwise show
    // up as a mere difference in texts.
    QVERIFY(wasOpen);
    shown.sort();
    buttons.sort();
    QCOMPARE(shown, buttons);
}

void TestQtTranslation::contextMenuActions_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("text");

    QTest::newRow("a field's Undo")
        << "field" << QKeySequence(QKeySequence::Undo) << "元に戻す(&U)";
    QTest::newRow("a field's Paste")
        << "field" << QKeySequence(QKeySequence::Paste) << "貼り付け(&P)";
    QTest::newRow("a field's Select All")
        << "field" << QKeySequence(QKeySequence::SelectAll) << "すべてを選択";
    QTest::newRow("the help window's Copy")
        << "browser" << QKeySequence(QKeySequence::Copy) << "コピー(&C)";
}

void TestQtTranslation::contextMenuActions()
{
    QFETCH(QString, widget);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, text);

    QLineEdit field(QStringLiteral("995"));
    QTextBrowser browser;
    browser.setPlainText(QStringLiteral("割引"));
    browser.selectAll();
    const std::unique_ptr<QMenu> menu(widget == QLatin1String("field")
                                          ? field.createStandardContextMenu()
                                          : browser.createStandardContextMenu());

    QStringList texts;
    // Whether an action is enabled plays no part: Undo is found although nothing has been edited
    // yet.
    for (const QAction *action : menu->actions()) {
        // The shortcut follows the text after a tab.
        const QString caption = action->text().section(QLatin1Char('\t'), 0, 0);
        texts.append(caption);
        if (action->shortcut() == shortcut ||
            action->text().section(QLatin1Char('\t'), 1) == shortcut.toString()) {
            QCOMPARE(caption, text);
            return;
        }
    }
    // Reached only when no action has the shortcut; the captions gathered on the way show what the
    // menu offered.
    QFAIL(qPrintable(QStringLiteral("no action for %1 among: %2")
                         .arg(shortcut.toString(), texts.join(QStringLiteral(", ")))));
}

QTEST_MAIN(TestQtTranslation)
#include "tst_qt_translation.moc"
