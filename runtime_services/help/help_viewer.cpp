#include "help_viewer.h"

#include "services.h"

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
#include <QWidget>
#include <QWindow>

#include <algorithm>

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

// The frame the window has, or, before the window manager has framed it, the
// one the program's window has: the same window manager draws both. Scaled
// windows get their frame in device-independent pixels rounded down, so a
// pixel more on each side keeps the whole frame in.
QMargins frameMarginsOf(const QWidget *window, const QWidget *owner)
{
    const QWindow *handle = window->windowHandle();
    if (!handle || !window->isVisible()) {
        handle = owner ? owner->windowHandle() : nullptr;
    }
    if (!handle) {
        return {};
    }
    const QMargins frame = handle->frameMargins();
    return frame.isNull() || handle->devicePixelRatio() == 1.0 ? frame
                                                               : frame + QMargins(1, 1, 1, 1);
}

// Moves and shrinks the help window so that its frame lies wholly within the
// screen's available area, on a small screen as on a large one: centred on
// the owner's window (or the screen) at first, and from where it is once it
// has been shown (the window manager may have framed it past an edge).
void fitIntoAvailableArea(QWidget *window, const QWidget *owner, bool isFirstShow)
{
    const QScreen *screen = owner ? owner->screen() : window->screen();
    if (!screen) {
        return;
    }
    const QMargins frame = frameMarginsOf(window, owner);
    QRect outer(window->geometry().topLeft() - QPoint(frame.left(), frame.top()),
                window->size().grownBy(frame));
    const QRect available = screen->availableGeometry();
    if (isFirstShow) {
        outer.moveCenter(owner ? owner->frameGeometry().center() : available.center());
    }
    const QRect inner = HelpViewer::fittedGeometry(outer, frame, available);
    if (inner != window->geometry()) {
        window->setGeometry(inner);
    }
}

// Fits the window again once it is on the screen with its real frame; the
// estimate before the first show used the owner's.
class RefitWhenFramed final : public QObject
{
public:
    RefitWhenFramed(QWidget *window, const QWidget *owner)
        : QObject(window), m_window(window), m_owner(owner)
    {
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_window->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            fitIntoAvailableArea(m_window, m_owner, false);
            deleteLater();
        }
        return false;
    }

private:
    QWidget *m_window;
    QPointer<const QWidget> m_owner;
};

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
        fitIntoAvailableArea(m_window, owner, true);
        m_window->winId(); // the native window, to watch for its first expose
        new RefitWhenFramed(m_window, owner);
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
