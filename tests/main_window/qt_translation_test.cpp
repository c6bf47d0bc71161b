/*
 * Checks which folder Qt's Japanese translation is loaded from, and that a message box and the
 * standard context menus then show Japanese texts. initTestCase loads the translation first, and
 * the box and menu tests rely on it staying loaded. Each test has a _data function whose rows
 * QTest feeds to it through QFETCH. The box test goes through the program's QtServices, while the
 * menu test builds plain Qt widgets.
 */
#include "application.h"
#include "qt_services.h"
#include "services.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

// Qt's own texts once the program has loaded Qt's Japanese translation. The
// suite runs under a Japanese locale and under LC_ALL=C: the translation does
// not depend on the locale.
class QtTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theFirstFolderThatHasItWins_data();
    void theFirstFolderThatHasItWins();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void contextMenuActions_data();
    void contextMenuActions();
};

void QtTranslationTest::initTestCase()
{
    // A failure here makes QTest skip the test functions, which would otherwise compare against
    // untranslated texts.
    QVERIFY(!velkor::loadQtJapanese(*QCoreApplication::instance()).isEmpty());
}

void QtTranslationTest::theFirstFolderThatHasItWins_data()
{
    QTest::addColumn<bool>("isBesideTheProgram");
    QTest::newRow("Qt's folder when nothing is beside the program") << false;
    QTest::newRow("a copy beside the program comes first, as in the Windows package") << true;
}

void QtTranslationTest::theFirstFolderThatHasItWins()
{
    QFETCH(bool, isBesideTheProgram);
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The default search order puts the program's own folder before Qt's. The list passed to
    // loadQtJapanese below keeps that order with a temporary folder in first place, so nothing is
    // written beside the test program.
    QCOMPARE(velkor::qtTranslationFolders(),
             QStringList({QCoreApplication::applicationDirPath() + "/translations", qtFolder}));

    QTemporaryDir beside;
    QVERIFY(beside.isValid());
    const QString copy = beside.filePath(QStringLiteral("qtbase_ja.qm"));
    if (isBesideTheProgram) {
        QVERIFY(QFile::copy(qtFolder + QStringLiteral("/qtbase_ja.qm"), copy));
    }
    // With false the temporary folder is empty and the search has to fall through to Qt's folder;
    // with true both folders hold the file and the first has to win.
    const QString loaded =
        velkor::loadQtJapanese(*QCoreApplication::instance(), {beside.path(), qtFolder});
    QCOMPARE(QFileInfo(loaded).canonicalFilePath(),
             QFileInfo(isBesideTheProgram ? copy : qtFolder + QStringLiteral("/qtbase_ja.qm"))
                 .canonicalFilePath());
}

void QtTranslationTest::messageBoxButtons_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("buttons");

    // OK reads the same in English, so キャンセル is what tells a translated box from an untranslated
    // one.
    QTest::newRow("the paste offer reads OK and キャンセル")
        << int(velkor::MbOkCancelInformation) << QStringList{"OK", "キャンセル"};
    QTest::newRow("a limit message reads OK") << int(velkor::MbOkExclamation) << QStringList{"OK"};
}

// Through the real box the program shows, answered by pressing Escape once it
// is open.
void QtTranslationTest::messageBoxButtons()
{
    QFETCH(int, style);
    QFETCH(QStringList, buttons);

    QStringList shown;
    bool wasOpen = false;
    QTimer poll;
    poll.setInterval(10);
    // messageBox blocks until the box is answered, so this runs from the timer inside the box's
    // own event loop and tries again every 10 ms until the box is visible.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            return;
        }
        poll.stop();
        wasOpen = true;
        for (const QAbstractButton *button : box->buttons()) {
            shown.append(button->text());
        }
        QTest::keyClick(box, Qt::Key_Escape);
    });
    poll.start();
    velkor::QtServices services;
    services.messageBox(QStringLiteral("貼り付けますか？"), style, QStringLiteral("確認"));

    QVERIFY(wasOpen);
    // The order of the buttons varies with platform and style, so both lists are sorted and just
    // the texts count.
    shown.sort();
    buttons.sort();
    QCOMPARE(shown, buttons);
}

void QtTranslationTest::contextMenuActions_data()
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

void QtTranslationTest::contextMenuActions()
{
    QFETCH(QString, widget);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, text);

    QLineEdit field(QStringLiteral("995"));
    QTextBrowser browser;
    browser.setPlainText(QStringLiteral("割引"));
    browser.selectAll();
    // The caller owns the menu. Declared after both widgets, it is destroyed before them.
    const std::unique_ptr<QMenu> menu(widget == QLatin1String("field")
                                          ? field.createStandardContextMenu()
                                          : browser.createStandardContextMenu());

    QStringList texts;
    for (const QAction *action : menu->actions()) {
        // The shortcut follows the text after a tab.
        const QString caption = action->text().section(QLatin1Char('\t'), 0, 0);
        texts.append(caption);
        // Matches a shortcut set on the action or one written into its text: 元に戻す(&U), a tab and
        // Ctrl+Z give that caption and the tail Ctrl+Z. A row's shortcut must not be empty, as an
        // action without a tab has an empty tail and would match.
        if (action->shortcut() == shortcut ||
            action->text().section(QLatin1Char('\t'), 1) == shortcut.toString()) {
            QCOMPARE(caption, text);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no action for %1 among: %2")
                         .arg(shortcut.toString(), texts.join(QStringLiteral(", ")))));
}

QTEST_MAIN(QtTranslationTest)
#include "qt_translation_test.moc"
