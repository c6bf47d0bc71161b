#include "quiet_idle.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QStyleHints>
#include <QVariant>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace velkor {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kDefaultBlinkTimeout = 10s;

// The dynamic property by which Qt's styles leave a control's state changes
// unanimated (they set it themselves while they draw a transition's frames).
constexpr char kNoAnimation[] = "_q_no_animation";

bool wakesCaret(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
        return true;
    default:
        return false;
    }
}

#ifdef Q_OS_WIN
std::optional<std::chrono::milliseconds> windowsCaretTimeout()
{
#ifndef SPI_GETCARETTIMEOUT
    constexpr UINT SPI_GETCARETTIMEOUT = 0x2022;
#endif
    DWORD milliseconds = 0;
    if (SystemParametersInfoW(SPI_GETCARETTIMEOUT, 0, &milliseconds, 0) && milliseconds > 0) {
        return std::chrono::milliseconds(milliseconds);
    }
    // Older systems (and Wine) keep it only in the registry.
    DWORD size = sizeof(milliseconds);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"CaretTimeout",
                     RRF_RT_REG_DWORD, nullptr, &milliseconds, &size) == ERROR_SUCCESS &&
        milliseconds > 0) {
        return std::chrono::milliseconds(milliseconds);
    }
    return std::nullopt;
}
#else
// GTK's settings files, the first that sets the timeout counting: the user's,
// then the system's in the order GTK lets them override one another. A
// settings daemon that publishes the setting over XSETTINGS tells GTK's own
// programs only.
std::optional<std::chrono::milliseconds> gtkSettingsFileTimeout()
{
    QStringList files;
    for (const QString &folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        files << folder + QStringLiteral("/gtk-3.0/settings.ini");
    }
    files << QStringLiteral("/etc/gtk-3.0/settings.ini")
          << QStringLiteral("/usr/share/gtk-3.0/settings.ini");
    constexpr qint64 kLargestFile = 64 * 1024;
    for (const QString &path : files) {
        // Only a regular file: opening a FIFO there would block the start.
        const QFileInfo info(path);
        if (!info.isFile() || info.size() > kLargestFile) {
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        if (const auto timeout = gtkBlinkTimeout(QString::fromUtf8(file.read(kLargestFile)))) {
            return *timeout;
        }
    }
    return std::nullopt;
}
#endif

} // namespace

QuietIdle::QuietIdle(std::chrono::milliseconds caretTimeout, QObject *parent) : QObject(parent)
{
    m_rest.setSingleShot(true);
    m_rest.setInterval(caretTimeout);
    connect(&m_rest, &QTimer::timeout, this, &QuietIdle::restCaret);
    m_rest.start();
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

QuietIdle::~QuietIdle()
{
    wakeCaret();
}

bool QuietIdle::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::StyleAnimationUpdate) {
        // Refused, the animation stops and is dropped, and the control is not
        // repainted: it keeps the frame drawn when the animation began, which
        // for the default button's pulse is the default button's own look.
        // State transitions never start (see Polish), so nothing is left half
        // way.
        event->ignore();
        return true;
    }
    if (type == QEvent::Polish && watched->isWidgetType()) {
        // Every style option names its widget as the object it would animate.
        watched->setProperty(kNoAnimation, true);
    } else if (wakesCaret(type)) {
        if (m_isResting) {
            wakeCaret();
        }
        m_rest.start();
    }
    return false;
}

void QuietIdle::restCaret()
{
    // With no flash time every caret stops blinking, drawn.
    m_isResting = true;
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void QuietIdle::wakeCaret()
{
    if (!m_isResting) {
        return;
    }
    m_isResting = false;
    // A negative time hands the choice back to the platform, so a change of
    // the desktop's blink time still counts. Each blinking caret starts
    // afresh, drawn.
    QGuiApplication::styleHints()->setCursorFlashTime(-1);
}

std::optional<std::chrono::seconds> gtkBlinkTimeout(QStringView settingsIni)
{
    std::optional<std::chrono::seconds> found;
    bool inSettings = false;
    for (QStringView line : settingsIni.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            inSettings = line == u"[Settings]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inSettings || equals < 0 ||
            line.first(equals).trimmed() != u"gtk-cursor-blink-timeout") {
            continue;
        }
        bool isNumber = false;
        const int seconds = line.sliced(equals + 1).trimmed().toInt(&isNumber);
        // GTK takes the last line of a key, and refuses what is below 1.
        if (isNumber && seconds >= 1) {
            found = std::chrono::seconds(seconds);
        }
    }
    return found;
}

std::chrono::milliseconds caretBlinkTimeout()
{
#ifdef Q_OS_WIN
    const auto published = windowsCaretTimeout();
#else
    const auto published = gtkSettingsFileTimeout();
#endif
    return published.value_or(kDefaultBlinkTimeout);
}

void keepIdleQuiet(QApplication &app)
{
    new QuietIdle(caretBlinkTimeout(), &app);
}

} // namespace velkor
