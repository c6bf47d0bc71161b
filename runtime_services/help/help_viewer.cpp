#include "help_viewer.h"

#include "services.h"
#include "window_frame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QStringList>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <utility>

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

// The name the program hands over is not the file looked for, so the box names
// the document itself and every folder it was looked for in; a name that
// stands for no document at all is named as it was asked for.
QString missingDocumentPrompt(const QString &helpFileName)
{
    const QString name = documentName(helpFileName);
    if (name.isEmpty()) {
        return QStringLiteral("ヘルプファイル %1 が見つかりません。").arg(helpFileName);
    }
    QString prompt =
        QStringLiteral("ヘルプファイル %1 が見つかりません。\n\n探した場所：").arg(name);
    for (const QString &folder : HelpViewer::searchFolders()) {
        prompt += QLatin1Char('\n') + QDir::toNativeSeparators(folder);
    }
    return prompt;
}

// Loads what the document names (pictures, style sheets) only from the
// document's own folder: a document that names /etc/passwd or ../ in an
// <img src>, or a link in the folder that points elsewhere, reads nothing
// from outside it, and no other scheme is read at all.
class HelpBrowser final : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl &name) override
    {
        if (m_folder.isEmpty()) {
            return {};
        }
        const QUrl url = name.isRelative()
                             ? QUrl::fromLocalFile(m_folder + QLatin1Char('/')).resolved(name)
                             : name;
        if (!url.isLocalFile()) {
            return {};
        }
        const QFileInfo file(QFileInfo(url.toLocalFile()).canonicalFilePath());
        if (!file.isFile() || file.absolutePath() != m_folder) {
            return {};
        }
        return QTextBrowser::loadResource(type, QUrl::fromLocalFile(file.filePath()));
    }

protected:
    void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override
    {
        m_folder = name.isLocalFile() ? QFileInfo(name.toLocalFile()).canonicalPath() : QString();
        QTextBrowser::doSetSource(name, type);
    }

private:
    QString m_folder; // canonical, of the document shown
};

QWidget *createHelpWindow(const QString &path, QWidget *parent)
{
    // A child window of the program's window, so that it closes with it and
    // stays above it, but a window of its own (title bar, taskbar entry).
    auto *window = new QWidget(parent ? parent->window() : nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("helpWindow"));
    window->setWindowTitle(QStringLiteral("Velkor ヘルプ"));
    window->setWindowIcon(parent ? parent->window()->windowIcon() : QApplication::windowIcon());

    auto *browser = new HelpBrowser(window);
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

// Keeps the help window's frame wholly within the screen's available area,
// moved and shrunk where needed, on a small screen as on a large one: centred
// on the owner's window (or the screen) at first, and from where it is once
// the window manager has framed it (it may have framed it past an edge).
// Scaled windows get their frame in device-independent pixels rounded down,
// so there the area is taken a pixel smaller on each side, to keep the whole
// frame in.
FramePlace fitIntoAvailableArea(const QWidget *window, const QWidget *owner)
{
    return [window, owner = QPointer<const QWidget>(owner),
            isFirst = true](const WindowFrame &now) mutable -> std::optional<QRect> {
        const QScreen *screen = owner ? owner->screen() : window->screen();
        if (!screen) {
            return std::nullopt;
        }
        QRect available = screen->availableGeometry();
        if (window->devicePixelRatio() != 1.0) {
            available = available.marginsRemoved(QMargins(1, 1, 1, 1));
        }
        QRect outer = now.visible;
        if (std::exchange(isFirst, false)) {
            outer.moveCenter(owner ? owner->frameGeometry().center() : available.center());
        }
        const QMargins frame = now.margins();
        return HelpViewer::fittedGeometry(outer, frame, available).marginsAdded(frame);
    };
}

} // namespace

HelpViewer::HelpViewer(Services &services) : m_services(services) {}

HelpViewer::~HelpViewer()
{
    delete m_window.data();
}

QStringList HelpViewer::searchFolders()
{
    QStringList folders;
    if (QCoreApplication::instance()) {
        // Next to the executable in the build tree, ../share/velkor when installed.
        const QString appDir = QCoreApplication::applicationDirPath();
        folders << appDir << appDir + QStringLiteral("/../share/velkor");
    }
    for (const QString &dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        folders << dir + QStringLiteral("/velkor");
    }
    for (QString &folder : folders) {
        folder = QDir::cleanPath(folder);
    }
    folders.removeDuplicates();
    return folders;
}

QString HelpViewer::resolve(const QString &helpFileName)
{
    const QString name = documentName(helpFileName);
    if (name.isEmpty()) {
        return {};
    }
    const QStringList folders = searchFolders();
    for (const QString &folder : folders) {
        const QString path = existingFile(folder + QLatin1Char('/') + name);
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
        m_services.messageBox(missingDocumentPrompt(helpFileName), MbOkExclamation,
                              QStringLiteral("エラー"));
        return;
    }

    const bool isFirstShow = !m_window;
    if (isFirstShow) {
        m_window = createHelpWindow(path, parent);
    } else if (auto *browser = m_window->findChild<QTextBrowser *>(QStringLiteral("helpBrowser"));
               browser && !isSameDocument(browser->source(), QUrl::fromLocalFile(path))) {
        browser->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
    }

    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    const QWidget *owner = parent ? parent->window() : nullptr;
    if (isFirstShow) {
        placeFrame(*m_window, FramePixels::Qt, fitIntoAvailableArea(m_window, owner));
    }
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

QRect HelpViewer::fittedGeometry(const QRect &outer, const QMargins &frame, const QRect &available)
{
    const QSize room = available.size().shrunkBy(frame);
    if (room.width() <= 0 || room.height() <= 0) {
        return outer.marginsRemoved(frame);
    }
    QRect fitted(outer.topLeft(),
                 outer.marginsRemoved(frame).size().boundedTo(room).grownBy(frame));
    fitted.moveLeft(
        std::clamp(fitted.left(), available.left(), available.right() - fitted.width() + 1));
    fitted.moveTop(
        std::clamp(fitted.top(), available.top(), available.bottom() - fitted.height() + 1));
    return fitted.marginsRemoved(frame);
}

QWidget *HelpViewer::window() const
{
    return m_window.data();
}

} // namespace velkor
