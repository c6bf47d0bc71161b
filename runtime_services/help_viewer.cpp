#include "help_viewer.h"

#include "services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QStandardPaths>
#include <QStringList>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace velkor {

namespace {

// The help file names the program hands over ("velkor.hlp") stand for an HTML
// document of the same base name. Only a bare file name is accepted, so a name
// can never reach outside the help folders.
QString documentName(const QString &helpFileName)
{
    if (helpFileName.isEmpty() || helpFileName.startsWith(QLatin1Char('.')) ||
        helpFileName.contains(QLatin1Char('/')) || helpFileName.contains(QLatin1Char('\\'))) {
        return {};
    }
    const QString base = QFileInfo(helpFileName).completeBaseName();
    if (base.isEmpty()) {
        return {};
    }
    return base + QStringLiteral(".html");
}

QString existingFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable() ? QDir::cleanPath(info.absoluteFilePath())
                                              : QString();
}

bool isSameDocument(const QUrl &a, const QUrl &b)
{
    return a.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) ==
           b.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery);
}

// The help window never navigates by itself (openLinks is off): anchors inside
// the document scroll, web and mail links go to the desktop's own handler, and
// everything else, other local files and unknown schemes above all, is dropped
// so that a link can never load another file or start a program.
void followLink(QTextBrowser *browser, const QUrl &link)
{
    if (!link.isValid()) {
        return;
    }
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto")) {
        QDesktopServices::openUrl(link);
        return;
    }
    const QUrl target = browser->source().resolved(link);
    if (!isSameDocument(target, browser->source())) {
        return;
    }
    const QString fragment = target.fragment(QUrl::FullyDecoded);
    if (fragment.isEmpty()) {
        browser->moveCursor(QTextCursor::Start);
        browser->ensureCursorVisible();
    } else {
        browser->scrollToAnchor(fragment);
    }
}

QWidget *createHelpWindow(const QString &path, QWidget *parent)
{
    // A child window of the program's window, so that it closes with it and
    // stays above it, but a window of its own (title bar, taskbar entry).
    auto *window = new QWidget(parent ? parent->window() : nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("helpWindow"));
    window->setWindowTitle(QStringLiteral("Velkor ヘルプ"));
    window->setWindowIcon(parent ? parent->window()->windowIcon() : QApplication::windowIcon());

    auto *browser = new QTextBrowser(window);
    browser->setObjectName(QStringLiteral("helpBrowser"));
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser,
                     [browser](const QUrl &link) { followLink(browser, link); });
    browser->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);

    auto *closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(closeKey, &QShortcut::activated, window, &QWidget::close);

    const int lineHeight = window->fontMetrics().height();
    window->resize(lineHeight * 44, lineHeight * 36);
    return window;
}

} // namespace

HelpViewer::HelpViewer(Services &services) : m_services(services) {}

HelpViewer::~HelpViewer()
{
    delete m_window.data();
}

QString HelpViewer::resolve(const QString &helpFileName)
{
    const QString name = documentName(helpFileName);
    if (name.isEmpty()) {
        return {};
    }

    QStringList candidates;
    if (QCoreApplication::instance()) {
        // Next to the executable in the build tree, ../share/velkor when installed.
        const QString appDir = QCoreApplication::applicationDirPath();
        candidates << appDir + QLatin1Char('/') + name
                   << appDir + QStringLiteral("/../share/velkor/") + name;
    }
    for (const QString &dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        candidates << dir + QStringLiteral("/velkor/") + name;
    }

    for (const QString &candidate : std::as_const(candidates)) {
        const QString path = existingFile(candidate);
        if (!path.isEmpty()) {
            return path;
        }
    }
    return {};
}

void HelpViewer::show(const QString &helpFileName, QWidget *parent)
{
    const QString path = resolve(helpFileName);
    if (path.isEmpty()) {
        m_services.messageBox(
            QStringLiteral("ヘルプファイル %1 が見つかりません。").arg(helpFileName),
            MbOkExclamation, QStringLiteral("エラー"));
        return;
    }

    if (!m_window) {
        m_window = createHelpWindow(path, parent);
    } else if (auto *browser = m_window->findChild<QTextBrowser *>(QStringLiteral("helpBrowser"));
               browser && !isSameDocument(browser->source(), QUrl::fromLocalFile(path))) {
        browser->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
    }

    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void HelpViewer::close()
{
    if (m_window) {
        m_window->close();
    }
}

QWidget *HelpViewer::window() const
{
    return m_window.data();
}

} // namespace velkor
