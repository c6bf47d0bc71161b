/*
 * Exercises HelpViewer from the outside: a test asks for a document by its .hlp name, then checks
 * the path found, the window opened, the text shown or the message box raised. Each run starts
 * with a new viewer built on a RecordingServices, so boxes are read from a list, while URLs that
 * leave the window are collected by a desktop URL handler. Some tests read the document the build
 * puts beside the executable; others write their own into a temporary folder and point
 * XDG_DATA_DIRS at it before calling show or resolve, then put the old value back, because the
 * variable belongs to the whole process.
 */
#include "help_viewer.h"
#include "recording_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMargins>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <memory>

using velkor::HelpViewer;
using velkor::test::RecordingServices;

// Stands in for the desktop's URL handlers, so a test sees every URL the help
// window passes on and nothing is really opened.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // In order of arrival. The recorder is a member of the test object and outlives a single run,
    // so init has to empty this list.
    QList<QUrl> opened;

public slots:
    // Has to stay a slot taking one QUrl: QDesktopServices looks it up by the name "open" given in
    // init, so a renamed slot would still compile but receive nothing.
    void open(const QUrl &url) { opened.append(url); }
};

namespace {

// Holds schemes the help window must refuse as well as those it may pass on: a URL passed on by
// mistake is then recorded and fails a comparison instead of starting a program. A test row with a
// new scheme needs that scheme here too.
const QStringList everyScheme = {QStringLiteral("http"),   QStringLiteral("https"),
                                 QStringLiteral("mailto"), QStringLiteral("file"),
                                 QStringLiteral("ftp"),    QStringLiteral("javascript"),
                                 QStringLiteral("data"),   QStringLiteral("qrc"),
                                 QStringLiteral("help"),   QStringLiteral("x-terminal")};

// Needs the application object for the folder, so it can be called from test functions and their
// _data functions but not from a static initialiser.
QString documentNextToTheExecutable()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/velkor.html");
}

// Where the link to anchor begins, in the browser viewport's coordinates.
QPoint linkPosition(QTextBrowser *browser, const QString &href)
{
    // A fragment is a run of text in one character format, so the first fragment whose href
    // matches is the start of the link. The comparison is exact: href must be spelled as in the
    // document, "#keys" and not a resolved URL.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() == href) {
                QTextCursor cursor(browser->document());
                // One character in, the cursor stands between two letters of the link. At the
                // fragment's own position it would stand on the link's left edge, where a click
                // could miss.
                cursor.setPosition(fragment.position() + 1);
                return browser->cursorRect(cursor).center();
            }
        }
    }
    // No such link. Callers check for x >= 0 before they click, since a click at this point would
    // hit nothing and look like an ignored link.
    return {-1, -1};
}

} // namespace

// Qt Test finds the private slots by name: a function with a twin ending in _data runs once for
// each row of that twin, and init and cleanup run around every row, not just around every
// function. State kept in the members therefore never carries over from one row to the next.
class HelpViewerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void resolveFindsTheDocumentNextToTheExecutable();
    void resolveFindsTheDocumentInTheDataFolders();
    void resolveRefusesNamesThatAreNotPlainHelpFiles_data();
    void resolveRefusesNamesThatAreNotPlainHelpFiles();

    void showOpensTheDocumentInAHelpWindow_data();
    void showOpensTheDocumentInAHelpWindow();
    void showAgainBringsTheSameWindowForward();
    void helpWindowFitsTheAvailableArea_data();
    void helpWindowFitsTheAvailableArea();
    void fittedGeometryKeepsTheFrameInTheArea_data();
    void fittedGeometryKeepsTheFrameInTheArea();
    void missingDocumentIsReportedByName_data();
    void missingDocumentIsReportedByName();
    void missingDocumentNamesTheFoldersSearched();

    void linksAreHandledByTheHelpWindow_data();
    void linksAreHandledByTheHelpWindow();
    void clickingAContentsLinkScrollsTheDocument();
    void documentLoadsNothingFromOutsideItsFolder_data();
    void documentLoadsNothingFromOutsideItsFolder();
    void contentsListEverySection();
    void settingsLocationIsThisPlatforms();
    void wrongStatementsAreGone_data();
    void wrongStatementsAreGone();
    void noSpaceFallsInsideJapaneseText_data();
    void noSpaceFallsInsideJapaneseText();

private:
    QTextBrowser *openBrowser();

    // Declared before m_viewer because the viewer is built from a reference to it; members are
    // destroyed in reverse order, so the viewer goes first here as it does in cleanup.
    std::unique_ptr<RecordingServices> m_services;
    std::unique_ptr<HelpViewer> m_viewer;
    // QDesktopServices keeps a plain pointer to this object from init to cleanup, so it has to
    // exist for that whole time; as a direct member it does.
    UrlRecorder m_urls;
};

void HelpViewerTest::init()
{
    m_services = std::make_unique<RecordingServices>();
    m_viewer = std::make_unique<HelpViewer>(*m_services);
    m_urls.opened.clear();
    for (const QString &scheme : everyScheme) {
        // Registered for each run and taken out again in cleanup, so the handlers exist just while
        // a test can click something.
        QDesktopServices::setUrlHandler(scheme, &m_urls, "open");
    }
}

void HelpViewerTest::cleanup()
{
    for (const QString &scheme : everyScheme) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
    // The viewer goes before the services it was given, the reverse of the order in init.
    m_viewer.reset();
    m_services.reset();
}

QTextBrowser *HelpViewerTest::openBrowser()
{
    // Shows the installed document with no owner window. The result is null when no window came
    // up; the callers check it with QVERIFY, which cannot be used here because it returns without
    // a value.
    m_viewer->show(QStringLiteral("velkor.hlp"), nullptr);
    if (!m_viewer->window()) {
        return nullptr;
    }
    return m_viewer->window()->findChild<QTextBrowser *>();
}

void HelpViewerTest::resolveFindsTheDocumentNextToTheExecutable()
{
    // Checked first so that a missing file is reported as a build problem and not as a wrong
    // answer from resolve.
    QVERIFY2(QFile::exists(documentNextToTheExecutable()), "the build did not place the document");
    // The name asked for ends in .hlp while the file on disk ends in .html: resolve swaps the
    // ending and returns a cleaned absolute path.
    QCOMPARE(HelpViewer::resolve(QStringLiteral("velkor.hlp")),
             QDir::cleanPath(documentNextToTheExecutable()));
}

void HelpViewerTest::resolveFindsTheDocumentInTheDataFolders()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no XDG data folders; the document sits beside the executable");
#endif
    QTemporaryDir data;
    QVERIFY(data.isValid());
    // The search looks in a folder "velkor" below each data folder, so the document goes to
    // <data>/velkor/tutorial.html and not straight into the folder named by XDG_DATA_DIRS.
    QVERIFY(QDir(data.path()).mkpath(QStringLiteral("velkor")));
    QFile document(data.path() + QStringLiteral("/velkor/tutorial.html"));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write("<h1>tutorial</h1>");
    // Closing flushes the text to disk before resolve looks for the file.
    document.close();

    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", data.path().toLocal8Bit());
    const QString found = HelpViewer::resolve(QStringLiteral("tutorial.hlp"));
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the variable pointing at a deleted folder for the tests that follow.
    qputenv("XDG_DATA_DIRS", oldDirs);

    QCOMPARE(found, QDir::cleanPath(document.fileName()));
}

void HelpViewerTest::documentLoadsNothingFromOutsideItsFolder_data()
{
    // DATA in a source stands for the temporary folder, whose path is not known while the rows are
    // built; the test function puts it in. With a folder /tmp/t, file:DATA/outside.png becomes
    // file:/tmp/t/outside.png.
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("isLoaded");

    QTest::newRow("a picture beside the document") << "beside.png" << true;
    QTest::newRow("a picture beside it, by its file URL") << "file:DATA/velkor/beside.png" << true;
    QTest::newRow("a file elsewhere by its absolute path") << "DATA/outside.png" << false;
    QTest::newRow("a file elsewhere by its file URL") << "file:DATA/outside.png" << false;
    QTest::newRow("a file in the folder above") << "../outside.png" << false;
    // Goes up, into velkor again and up once more, which ends at outside.png in the data folder. A
    // check that just looks for the folder's name in the path would let it through.
    QTest::newRow("a file climbing out and back in") << "../velkor/../outside.png" << false;
    // The name lies beside the document but the link leads to outside.png, so the decision has to
    // rest on the file the link points to.
    QTest::newRow("a link beside the document to a file elsewhere") << "link.png" << false;
    // Being somewhere under the help folder is not enough: the file has to lie directly in the
    // document's own folder.
    QTest::newRow("a file in a folder below") << "below/inside.png" << false;
#ifndef Q_OS_WIN
    QTest::newRow("a system file") << "/etc/passwd" << false;
#endif
    QTest::newRow("a style sheet elsewhere") << "../outside.css" << false;
    // The host is the machine itself, so even a request that was wrongly made would not reach the
    // network.
    QTest::newRow("a web address") << "http://127.0.0.1:9/x.png" << false;
    QTest::newRow("a resource compiled into Qt")
        << "qrc:/qt-project.org/qmessagebox/images/qtlogo-64.png" << false;
}

// A crafted document in the help folder may name any file in its pictures and
// style sheets; the help window reads only what lies beside the document.
void HelpViewerTest::documentLoadsNothingFromOutsideItsFolder()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no XDG data folders; the document sits beside the executable");
#else
    QFETCH(QString, source);
    QFETCH(bool, isLoaded);

    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString folder = data.path() + QStringLiteral("/velkor");
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/below")));
    // QVERIFY inside the lambda leaves just the lambda: a failed write marks the test as failed,
    // but the lines after the call still run. The QFile closes itself on return, so the contents
    // are on disk by then.
    const auto write = [](const QString &path, const QByteArray &contents) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    };
    write(data.path() + QStringLiteral("/outside.png"), "outside");
    write(data.path() + QStringLiteral("/outside.css"), "body { color: red }");
    write(folder + QStringLiteral("/beside.png"), "beside");
    write(folder + QStringLiteral("/below/inside.png"), "below");
    QVERIFY(QFile::link(data.path() + QStringLiteral("/outside.png"),
                        folder + QStringLiteral("/link.png")));
    // Has to come before crafted.html is written, and the replaced text is used again for the
    // direct loadResource calls below.
    source.replace(QStringLiteral("DATA"), data.path());
    // The same source is named as a style sheet and as a picture, so opening the document already
    // makes the browser ask for it in both ways.
    write(folder + QStringLiteral("/crafted.html"),
          "<html><head><link rel=\"stylesheet\" href=\"" + source.toUtf8() +
              "\"></head><body><h1>crafted</h1><img src=\"" + source.toUtf8() +
              "\"></body></html>");

    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", data.path().toLocal8Bit());
    // A guard instead of a plain call at the end, since any of the checks below may return early.
    // It also keeps the variable set while the resources are loaded.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_DIRS", oldDirs); });
    m_viewer->show(QStringLiteral("crafted.hlp"), nullptr);
    QVERIFY(m_viewer->window());
    auto *browser = m_viewer->window()->findChild<QTextBrowser *>();
    QVERIFY(browser);
    // Shows that the document itself was opened. Without this, a row expecting a refusal would
    // pass just because nothing was displayed at all.
    QVERIFY(browser->toPlainText().contains(QStringLiteral("crafted")));

    for (const int type :
         {int(QTextDocument::ImageResource), int(QTextDocument::StyleSheetResource)}) {
        // Asks the browser directly, because a picture that was not loaded leaves no trace in the
        // plain text. The files hold words instead of image data, which is enough: what counts is
        // whether bytes come back. An invalid variant and an empty byte array both count as not
        // loaded.
        const QVariant loaded = browser->loadResource(type, QUrl(source));
        QCOMPARE(loaded.isValid() && !loaded.toByteArray().isEmpty(), isLoaded);
    }
#endif
}

void HelpViewerTest::resolveRefusesNamesThatAreNotPlainHelpFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("an empty name finds nothing") << QString();
    // A well-formed name, unlike the rows below; it finds nothing simply because no such document
    // exists.
    QTest::newRow("a name without a document finds nothing") << QStringLiteral("other.hlp");
    QTest::newRow("a name climbing out of the help folder finds nothing")
        << QStringLiteral("../velkor.hlp");
    QTest::newRow("a name with a folder finds nothing") << QStringLiteral("help/velkor.hlp");
    // The file named here does exist, so this row shows that a path is refused for its form and
    // not for want of a file.
    QTest::newRow("an absolute path finds nothing") << documentNextToTheExecutable();
    QTest::newRow("a backslash path finds nothing") << QStringLiteral("..\\velkor.hlp");
    QTest::newRow("a hidden name finds nothing") << QStringLiteral(".velkor.hlp");
}

void HelpViewerTest::resolveRefusesNamesThatAreNotPlainHelpFiles()
{
    QFETCH(QString, name);
    // A null and an empty QString compare equal, so resolve may return either for "nothing found".
    QCOMPARE(HelpViewer::resolve(name), QString());
}

void HelpViewerTest::showOpensTheDocumentInAHelpWindow_data()
{
    // In spite of its name the column holds any phrase that has to occur in the displayed text,
    // headings and sentences alike. The text is compared as the browser renders it, so rewording
    // the document means changing the row with it.
    QTest::addColumn<QString>("heading");
    QTest::newRow("the title heading is there") << QStringLiteral("Velkor ヘルプ");
    QTest::newRow("the fields are explained") << QStringLiteral("画面の各項目");
    QTest::newRow("tenths and per cent are explained") << QStringLiteral("割と％");
    QTest::newRow("the rounding rules are explained")
        << QStringLiteral("小数処理方法（四捨五入と切り捨て）");
    QTest::newRow("the rounding example shows ￥697, as the program does")
        << QStringLiteral("￥697");
    QTest::newRow("the rounding example shows ￥696") << QStringLiteral("￥696");
    QTest::newRow("the numeric pad is explained") << QStringLiteral("数字入力盤");
    QTest::newRow("the shortcuts are listed") << QStringLiteral("キー操作");
    QTest::newRow("the amount limit is given")
        << QStringLiteral("元の金額は、整数部分も小数部分も15桁までです。");
    QTest::newRow("characters from an input method reach the amount") << QStringLiteral(
        "日本語入力で確定した文字（全角の数字や「．」など）と貼り付けた文字はそのまま入る");
    QTest::newRow("the pad's backspace on an empty field beeps")
        << QStringLiteral("欄が空のときに押すと、ビープ音が鳴ります。");
    QTest::newRow("the pad's second point beeps")
        << QStringLiteral("小数点がすでに入っているときに押すと、ビープ音が鳴ります。");
    QTest::newRow("the pad follows the main window's method")
        << QStringLiteral("メインウィンドウの変換方法で選んでいる方の欄");
    QTest::newRow("typing through an input method is explained")
        << QStringLiteral("日本語入力で入力するとき");
    QTest::newRow("a long figure's tooltip is explained")
        << QStringLiteral("ツールチップに金額の全体が表示されます。");
    QTest::newRow("the shortcuts work from the pad")
        << QStringLiteral("数字入力盤を使っているときにも働きます。");
}

void HelpViewerTest::showOpensTheDocumentInAHelpWindow()
{
    QFETCH(QString, heading);
    QTextBrowser *browser = openBrowser();
    // Checked before the browser: if the document was not found, the run fails here on the message
    // box and not on a null pointer with no hint of the cause.
    QVERIFY(m_services->boxes.isEmpty());
    QVERIFY(browser);

    QWidget *window = m_viewer->window();
    QVERIFY(window->isWindow());
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Velkor ヘルプ"));
    // The browser's source has to be the file itself and not merely its text, since relative links
    // and pictures are resolved against it.
    QCOMPARE(browser->source(), QUrl::fromLocalFile(HelpViewer::resolve("velkor.hlp")));
    QVERIFY2(browser->toPlainText().contains(heading), qPrintable(heading));
}

void HelpViewerTest::showAgainBringsTheSameWindowForward()
{
    // The owner dies when the test returns and takes along any help window still parented to it,
    // while m_viewer lives on until cleanup. HelpViewer therefore has to cope with its window
    // being deleted by the parent.
    QWidget owner;
    owner.show();
    m_viewer->show(QStringLiteral("velkor.hlp"), &owner);
    // A QPointer turns null when its widget is destroyed, so a new window that happened to get the
    // old address could not pass for the same one below.
    QPointer<QWidget> first = m_viewer->window();
    QVERIFY(first);
    QCOMPARE(first->parentWidget(), &owner);

    // Closing by the user just hides the window; the next show has to bring back the same object.
    first->close();
    QVERIFY(!first->isVisible());
    m_viewer->show(QStringLiteral("velkor.hlp"), &owner);
    QCOMPARE(m_viewer->window(), first.data());
    QVERIFY(first->isVisible());

    // Making a minimised window visible is not enough, since it would stay an icon: show also has
    // to clear the minimised state.
    first->showMinimized();
    m_viewer->show(QStringLiteral("velkor.hlp"), &owner);
    QVERIFY(!(first->windowState() & Qt::WindowMinimized));
    // Three calls of show with one owner leave one browser below it, so no second help window was
    // made and forgotten.
    QCOMPARE(owner.findChildren<QTextBrowser *>().size(), 1);
    QVERIFY(m_services->boxes.isEmpty());

    // The help window goes away with the window it was opened for.
    m_viewer->close();
    // The pointer is still used after close, so the viewer has to hide the window without deleting
    // it on the spot.
    QVERIFY(!first->isVisible());
}

void HelpViewerTest::helpWindowFitsTheAvailableArea_data()
{
    QTest::addColumn<bool>("hasOwner");
    QTest::newRow("opened for the main window") << true;
    QTest::newRow("opened with no window") << false;
}

// The offscreen screen is 800 x 600, smaller than the help window's natural
// size at any scale.
void HelpViewerTest::helpWindowFitsTheAvailableArea()
{
    QFETCH(bool, hasOwner);
    QWidget owner;
    // Puts the owner near the lower right corner: its right edge is at 480 + 300 = 780 of 800 and
    // its bottom at 300 + 280 = 580 of 600. A large help window placed at the owner's position
    // would run off the screen unless it is moved.
    owner.resize(300, 280);
    owner.move(480, 300);
    if (hasOwner) {
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
    }
    m_viewer->show(QStringLiteral("velkor.hlp"), hasOwner ? &owner : nullptr);
    QWidget *window = m_viewer->window();
    QVERIFY(window);
    // The size of the window frame is dependable only once the window is on the screen, and the
    // check below includes the frame.
    QVERIFY(QTest::qWaitForWindowExposed(window));

    const QRect available = window->screen()->availableGeometry();
    QVERIFY2(available.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                            .arg(window->frameGeometry().x())
                            .arg(window->frameGeometry().y())
                            .arg(window->frameGeometry().width())
                            .arg(window->frameGeometry().height())
                            .arg(available.width())
                            .arg(available.height())));
    // Still a window to read in, not squeezed beyond what the screen needs.
    QVERIFY(window->width() >= qMin(available.width(), 40 * window->fontMetrics().height()));
}

void HelpViewerTest::fittedGeometryKeepsTheFrameInTheArea_data()
{
    // outer is the window with its frame, inner the expected result without it, which is what a
    // widget's geometry is set to.
    QTest::addColumn<QRect>("outer");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("inner");

    // Left, top, right, bottom: the frame adds 8 to the width and 28 to the height, so a 400 x 300
    // window is 408 x 328 outside and its contents begin 4 right of and 24 below the outer corner.
    const QMargins frame(4, 24, 4, 4);
    const QRect screen(0, 0, 800, 600);
    QTest::newRow("a window that fits stays where it is")
        << QRect(100, 50, 408, 328) << frame << screen << QRect(104, 74, 400, 300);
    // The bottom would be at 400 + 328 = 728, so the outer top moves to 600 - 328 = 272 and the
    // contents start at 272 + 24 = 296. The size is kept.
    QTest::newRow("a window running off the bottom moves up")
        << QRect(100, 400, 408, 328) << frame << screen << QRect(104, 296, 400, 300);
    // 665 does not fit into 600, so the outer height becomes 600 and the inner one 600 - 28 = 572.
    // The width fits and the left edge stays at 25 + 4 = 29.
    QTest::newRow("a window taller than the screen is shortened to it")
        << QRect(25, 0, 758, 665) << frame << screen << QRect(29, 24, 750, 572);
    QTest::newRow("a window off the left and top edges comes back")
        << QRect(-50, -30, 408, 328) << frame << screen << QRect(4, 24, 400, 300);
    // The width is cut to 800, which leaves 792 inside, and then the left edge has to go from 300
    // to 0 for the narrowed window to fit.
    QTest::newRow("a window wider than the screen is narrowed to it")
        << QRect(300, 0, 1208, 328) << frame << screen << QRect(4, 24, 792, 300);
    // The area starts at (1920, 32), not at the origin, so limits have to be taken from its edges:
    // the outer corner moves from (1900, 0) to (1920, 32) and the contents to (1924, 56). The
    // height of 665 fits into 736 and is kept.
    QTest::newRow("a panel at the top of a second screen is kept clear")
        << QRect(1900, 0, 758, 665) << frame << QRect(1920, 32, 1024, 736)
        << QRect(1924, 56, 750, 637);
}

void HelpViewerTest::fittedGeometryKeepsTheFrameInTheArea()
{
    QFETCH(QRect, outer);
    QFETCH(QMargins, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, inner);
    const QRect fitted = HelpViewer::fittedGeometry(outer, frame, available);
    QCOMPARE(fitted, inner);
    // Adds the frame back and tests the rule itself, so a row with a wrong expected rectangle
    // cannot make a window outside the area acceptable.
    QVERIFY(available.contains(fitted.marginsAdded(frame)));
}

void HelpViewerTest::missingDocumentIsReportedByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("the document looked for is named, not the help file")
        << QStringLiteral("nothere.hlp")
        << QStringLiteral("ヘルプファイル nothere.html が見つかりません。");
    // resolve refuses this name, so there is no .html name to show and the text of the request is
    // repeated unchanged.
    QTest::newRow("a name that stands for no document is named as it was asked for")
        << QStringLiteral("../velkor.hlp")
        << QStringLiteral("ヘルプファイル ../velkor.hlp が見つかりません。");
}

void HelpViewerTest::missingDocumentIsReportedByName()
{
    QFETCH(QString, name);
    QFETCH(QString, firstLine);
    m_viewer->show(name, nullptr);

    QCOMPARE(m_services->boxes.size(), 1);
    // Just the first line; the folders that follow it are checked in
    // missingDocumentNamesTheFoldersSearched.
    QCOMPARE(m_services->boxes[0].prompt.section(QLatin1Char('\n'), 0, 0), firstLine);
    QCOMPARE(m_services->boxes[0].style, int(velkor::MbOkExclamation));
    QCOMPARE(m_services->boxes[0].title, QStringLiteral("エラー"));
    QCOMPARE(m_viewer->window(), nullptr);
}

// The box lists every folder the document was looked for in, as the user's
// file manager writes them.
void HelpViewerTest::missingDocumentNamesTheFoldersSearched()
{
    QStringList expected = {QCoreApplication::applicationDirPath()};
#ifndef Q_OS_WIN
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    // Declared after the temporary folder and so run before the folder is removed, on early
    // returns too.
    const auto restoreDirs = qScopeGuard([&oldDirs] { qputenv("XDG_DATA_DIRS", oldDirs); });
    qputenv("XDG_DATA_DIRS", data.path().toLocal8Bit());
    // Nothing creates this velkor folder, yet it has to be listed: the box names the places
    // searched, whether they exist or not.
    expected << data.path() + QStringLiteral("/velkor");
#endif
    m_viewer->show(QStringLiteral("nothere.hlp"), nullptr);

    QCOMPARE(m_services->boxes.size(), 1);
    const QStringList lines = m_services->boxes[0].prompt.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(1), QString());
    QCOMPARE(lines.value(2), QStringLiteral("探した場所："));
    for (const QString &folder : std::as_const(expected)) {
        // Compares whole lines, so a folder that is merely the beginning of a longer listed path
        // does not count.
        QVERIFY2(lines.contains(QDir::toNativeSeparators(QDir::cleanPath(folder))),
                 qPrintable(folder + QStringLiteral(" is not in: ") + lines.join(u'|')));
    }
}

void HelpViewerTest::linksAreHandledByTheHelpWindow_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("isPassedToTheDesktop");
    QTest::addColumn<bool>("scrolls");

    QTest::newRow("an anchor in the document scrolls to it") << "#far" << false << true;
    // links.html is the document the test writes, so this link names the open file in full and has
    // to act like the bare anchor.
    QTest::newRow("the document itself with an anchor scrolls to it")
        << "links.html#far" << false << true;
    // Uses the same anchor name as the open document: a viewer that looked at the fragment alone
    // would scroll, so the file name has to be compared as well.
    QTest::newRow("an anchor in another file is ignored") << "other.html#far" << false << false;
    QTest::newRow("an https link goes to the desktop's browser")
        << "https://example.org/velkor" << true << false;
    QTest::newRow("an http link goes to the desktop's browser")
        << "http://example.org/" << true << false;
    QTest::newRow("a mail link goes to the desktop's mail program")
        << "mailto:someone@example.org" << true << false;
    QTest::newRow("a link to another local file is ignored")
        << "file:///etc/passwd" << false << false;
    QTest::newRow("a relative link to another file is ignored") << "other.html" << false << false;
    // Handing this URL to the desktop could start the program, which is why local files are not
    // passed on.
    QTest::newRow("a link to the executable is ignored")
        << QUrl::fromLocalFile(QCoreApplication::applicationFilePath()).toString() << false
        << false;
    QTest::newRow("an ftp link is ignored") << "ftp://example.org/file" << false << false;
    QTest::newRow("a script link is ignored") << "javascript:alert(1)" << false << false;
    QTest::newRow("a data link is ignored") << "data:text/html,<h1>x</h1>" << false << false;
    QTest::newRow("a resource link is ignored") << "qrc:/icons/velkor-32.png" << false << false;
    QTest::newRow("a link to a program handler is ignored") << "x-terminal:run" << false << false;
}

void HelpViewerTest::linksAreHandledByTheHelpWindow()
{
    QFETCH(QString, href);
    QFETCH(bool, isPassedToTheDesktop);
    QFETCH(bool, scrolls);

    // A help document of its own with the one link at the top and an anchor
    // far below it, found in the data folders like an installed one.
    QTemporaryDir data;
    QVERIFY(data.isValid());
#ifdef Q_OS_WIN
    // No data folders to point elsewhere on Windows: the document goes beside
    // the executable, where the Windows package keeps its own.
    QFile document(QCoreApplication::applicationDirPath() + QStringLiteral("/links.html"));
    // Here the file lands in the executable's real folder and not in a temporary one, so it has to
    // be removed however the test ends.
    const auto removeDocument = qScopeGuard([&document] { document.remove(); });
#else
    QVERIFY(QDir(data.path()).mkpath(QStringLiteral("velkor")));
    QFile document(data.path() + QStringLiteral("/velkor/links.html"));
#endif
    QVERIFY(document.open(QIODevice::WriteOnly));
    // Escaping keeps an href such as data:text/html,<h1>x</h1> intact inside the attribute. The
    // browser then reports the original text, which linkPosition compares with.
    QString html = QStringLiteral("<p><a href=\"%1\">the link</a></p>").arg(href.toHtmlEscaped());
    // Far more text than a window 200 pixels high can show, so reaching the anchor has to move the
    // scroll bar, while the link stays in view at the top.
    for (int i = 0; i < 200; ++i) {
        html += QStringLiteral("<p>filler %1</p>").arg(i);
    }
    html += QStringLiteral("<h2 id=\"far\">far below</h2><p>the end</p>");
    document.write(html.toUtf8());
    document.close();

    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", data.path().toLocal8Bit());
    m_viewer->show(QStringLiteral("links.hlp"), nullptr);
    // The search is over once show returns, so the variable can go back before the first check
    // that might end the test.
    qputenv("XDG_DATA_DIRS", oldDirs);
    QVERIFY(m_services->boxes.isEmpty());
    QVERIFY(m_viewer->window());
    auto *browser = m_viewer->window()->findChild<QTextBrowser *>();
    QVERIFY(browser);
    m_viewer->window()->resize(400, 200);
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer->window()));

    const QUrl source = browser->source();
    const QString text = browser->toPlainText();
    // Starting at 0 makes a value above 0 after the click proof that the click scrolled.
    QCOMPARE(browser->verticalScrollBar()->value(), 0);
    const QPoint link = linkPosition(browser, href);
    QVERIFY2(link.x() >= 0, "the link is not in the document");

    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, link);

    // The help window itself never leaves its document.
    QCOMPARE(browser->source(), source);
    QCOMPARE(browser->toPlainText(), text);
    // Compares the whole list, so a URL passed on twice, altered or passed on for an ignored link
    // fails alike.
    QCOMPARE(m_urls.opened, isPassedToTheDesktop ? QList<QUrl>{QUrl(href)} : QList<QUrl>{});
    QCOMPARE(browser->verticalScrollBar()->value() > 0, scrolls);
}

void HelpViewerTest::clickingAContentsLinkScrollsTheDocument()
{
    QTextBrowser *browser = openBrowser();
    QVERIFY(browser);
    m_viewer->window()->resize(400, 200);
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer->window()));
    const QUrl source = browser->source();

    // Relies on the installed document having a link to #keys whose target lies further down.
    const QPoint link = linkPosition(browser, QStringLiteral("#keys"));
    QVERIFY(link.x() >= 0);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, link);

    QCOMPARE(browser->source(), source);
    QVERIFY(browser->verticalScrollBar()->value() > 0);
    QVERIFY(m_urls.opened.isEmpty());
}

// Every section heading below the contents has an entry there, worded as the
// heading and pointing at it.
void HelpViewerTest::contentsListEverySection()
{
    QTextBrowser *browser = openBrowser();
    QVERIFY(browser);

    QStringList sections;
    QStringList entries;
    // One pass fills two lists with strings of the same shape, anchor then text: a heading "Keys"
    // with the anchor keys gives "#keys Keys", and so does a contents link to it. Comparing the
    // lists then checks target, wording and order at once.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 2) {
            QStringList names;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                names += it.fragment().charFormat().anchorNames();
            }
            if (!names.contains(QLatin1String("contents"))) {
                // A heading without an anchor cannot be linked to; the failure shows its text so
                // that it can be found.
                QVERIFY2(!names.isEmpty(), qPrintable(block.text()));
                sections.append(QLatin1Char('#') + names.constFirst() + QLatin1Char(' ') +
                                block.text());
            }
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            // Any link inside the document other than #top counts as a contents entry, wherever it
            // stands. A cross-reference in the body, or a link split into two formats, would add
            // an entry and fail the comparison.
            if (href.startsWith(QLatin1Char('#')) && href != QLatin1String("#top")) {
                entries.append(href + QLatin1Char(' ') + it.fragment().text());
            }
        }
    }
    // Two empty lists would be equal, so this keeps the test from passing when no headings or
    // links are recognised.
    QVERIFY(sections.size() >= 8);
    QCOMPARE(entries, sections);
}

void HelpViewerTest::settingsLocationIsThisPlatforms()
{
    QTextBrowser *browser = openBrowser();
    QVERIFY(browser);
    const QString linux = QStringLiteral("~/.config/Velkor/Velkor.conf");
    const QString windows = QStringLiteral("%LOCALAPPDATA%\\Velkor\\Velkor.conf");
#ifdef Q_OS_WIN
    const QString here = windows;
    const QString elsewhere = linux;
#else
    const QString here = linux;
    const QString elsewhere = windows;
#endif
    // Both directions are checked: the path for this platform has to be there and the other one
    // must not be, so one text naming both does not pass.
    const QString text = browser->toPlainText();
    QVERIFY2(text.contains(here), qPrintable(here));
    QVERIFY2(!text.contains(elsewhere), qPrintable(elsewhere));
}

void HelpViewerTest::wrongStatementsAreGone_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("the amount takes more than digits (an input method's characters pass)")
        << QStringLiteral("入力できるのは数字だけ");
    QTest::newRow("the amount can hold a fraction (pasted, or a full-width point)")
        << QStringLiteral("小数点は入力できません");
}

void HelpViewerTest::wrongStatementsAreGone()
{
    QFETCH(QString, statement);
    QTextBrowser *browser = openBrowser();
    QVERIFY(browser);
    QVERIFY2(!browser->toPlainText().contains(statement), qPrintable(statement));
}

void HelpViewerTest::noSpaceFallsInsideJapaneseText_data()
{
    // Kanji, both kana, the ideographic punctuation and the full-width forms. The punctuation
    // range starts at U+3001 and so leaves out U+3000, the ideographic space, which may be there
    // on purpose.
    const QString japanese = QStringLiteral(
        "[\\p{Han}\\p{Hiragana}\\p{Katakana}\\x{3001}-\\x{303F}\\x{FF01}-\\x{FFEF}]");
    QTest::addColumn<QString>("pattern");
    // HTML turns a line break in the source into a space; between two
    // Japanese characters it shows as a gap in the middle of a sentence.
    QTest::newRow("between two Japanese characters") << japanese + " +" + japanese;
    // A figure and its unit are written together, as the program's own
    // messages write them ("10割までです。", "100％までです。").
    QTest::newRow("between a figure and its unit") << "[0-9] +" + japanese;
}

void HelpViewerTest::noSpaceFallsInsideJapaneseText()
{
    QFETCH(QString, pattern);
    QTextBrowser *browser = openBrowser();
    QVERIFY(browser);
    const QRegularExpression gap(pattern);
    // An invalid expression matches nothing and would let the test pass without looking at the
    // text.
    QVERIFY(gap.isValid());

    const QString text = browser->toPlainText();
    QStringList gaps;
    for (auto it = gap.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Cuts out the gap with its surroundings so it can be found in the document: a match at 20
        // of length 3 gives 19 characters from 12, eight on either side. Near the start qMax keeps
        // the position from going negative, and mid stops at the end of the text.
        gaps.append(text.mid(qMax(0, match.capturedStart() - 8), match.capturedLength() + 16));
    }
    QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join(QStringLiteral(" | "))));
}

// Creates a QApplication, which the widgets opened here need.
QTEST_MAIN(HelpViewerTest)
#include "help_viewer_test.moc"
