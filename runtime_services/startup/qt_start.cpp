#include "qt_start.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace velkor {

namespace {

// Builds a style's icon when it is first drawn. The menu bar asks for its
// overflow button's icon as it is built, and building it reads two PNGs with
// format detection, which loads every image plugin (the SVG module and
// libjpeg with them) before the first frame, although the button shows only
// when the menus do not fit.
class DeferredStandardIcon final : public QIconEngine
{
public:
    DeferredStandardIcon(QStyle *style, QStyle::StandardPixmap which)
        : m_style(style), m_which(which)
    {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QIconEngine *clone() const override { return new DeferredStandardIcon(*this); }

private:
    QIcon &icon()
    {
        if (!m_isBuilt) {
            m_isBuilt = true;
            if (m_style) {
                m_icon = m_style->standardIcon(m_which);
            }
        }
        return m_icon;
    }
    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    bool m_isBuilt = false;
    QIcon m_icon;
};

// The platform's style, with the toolbar and menu bar overflow icons built
// on first use.
class DeferredIconsStyle final : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton ||
            which == SP_ToolBarVerticalExtensionButton) {
            return QIcon(new DeferredStandardIcon(baseStyle(), which));
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

// A message Qt gave while the application was being created.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

std::mutex g_heldMutex;
std::vector<HeldMessage> g_held;
QtMessageHandler g_handlerBeforeStart = nullptr;

// Holds Qt's messages until the start is known to work: a start that fails
// warns about every plugin it tried, in words meant for Qt's developers. A
// fatal message before any platform has started is that failure (Qt ends the
// process right after it), anything else fatal is left to Qt.
void holdDuringStart(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg && QGuiApplication::platformName().isEmpty()) {
        std::fputs(kNoDisplayMessage, stderr);
        std::fflush(stderr);
        // Nothing has been opened or written yet; the half-made application
        // is not to be torn down.
        std::_Exit(1);
    }
    if (type == QtFatalMsg) {
        g_handlerBeforeStart(type, context, text);
        return;
    }
    const std::lock_guard lock(g_heldMutex);
    g_held.push_back({type, context.file, context.line, context.function, context.category, text});
}

} // namespace

const char kNoDisplayMessage[] =
    "velkor: 画面が見つかりません。DISPLAY（X11）か WAYLAND_DISPLAY（Wayland）を設定してください。"
    " / No display or compositor was found: set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland).\n";

void choosePlatform()
{
#ifndef Q_OS_WIN
    // Wine sets DISPLAY too, but a Windows program has only the windows plugin.
    // Qt itself ignores an empty QT_QPA_PLATFORM, and an empty DISPLAY names
    // no display.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return;
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    } else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "wayland");
    }
#endif
}

std::unique_ptr<QApplication> startApplication(int &argc, char *argv[])
{
    choosePlatform();
    g_handlerBeforeStart = qInstallMessageHandler(holdDuringStart);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(g_handlerBeforeStart);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard lock(g_heldMutex);
        held.swap(g_held);
    }
    // A null text in the context stays null: the default handler tells a
    // missing category from an empty one.
    const auto text = [](const QByteArray &bytes) {
        return bytes.isNull() ? nullptr : bytes.constData();
    };
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(text(message.file), message.line, text(message.function),
                                         text(message.category));
        g_handlerBeforeStart(message.type, context, message.text);
    }
    return app;
}

void deferStandardIcons()
{
    QApplication::setStyle(new DeferredIconsStyle);
}

void setWindowIconOnceShown(const QIcon &icon)
{
    QApplication::setWindowIcon(icon);
}

int endApplication(int code)
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // Qt's Wayland plugin now and then deadlocks tearing down its
        // connection: its event thread waits in wl_display_read_events for a
        // reader that never comes while the destructor waits for the thread,
        // and the process stays on with no window. Everything of ours is
        // saved and destroyed by now; the compositor drops the connection of
        // a process that has ended.
        endAtOnce(code);
    }
    return code;
}

void endAtOnce(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace velkor
