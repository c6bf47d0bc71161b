#include "quiet_idle.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QStyleHints>
#include <QVariant>

#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#if VELKOR_HAVE_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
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
#if VELKOR_HAVE_XCB
// The desktop's settings daemon (GNOME's, Xfce's, MATE's...) publishes GTK's
// settings to every X client as XSETTINGS; Qt's own reading of them is not
// public.
std::optional<std::chrono::milliseconds> xsettingsTimeout()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return std::nullopt;
    }
    // The screen the program runs on, from DISPLAY (":0.1" is screen 1).
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    if (const qsizetype dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':')) {
        screen = display.sliced(dot + 1).toInt();
    }
    const auto atom = [connection](const QByteArray &name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()),
                                                  name.constData()),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t selection = atom("_XSETTINGS_S" + QByteArray::number(screen));
    const xcb_atom_t property = atom("_XSETTINGS_SETTINGS");
    if (selection == XCB_ATOM_NONE || property == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection),
                                      nullptr),
        &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    // At most 256 KiB, in 32-bit units.
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> value(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, owner->owner, property, property, 0, 64 * 1024),
            nullptr),
        &std::free);
    if (!value || value->format != 8) {
        return std::nullopt;
    }
    const QByteArrayView data(static_cast<const char *>(xcb_get_property_value(value.get())),
                              xcb_get_property_value_length(value.get()));
    const std::optional<int> seconds = xsettingsInteger(data, "Gtk/CursorBlinkTimeout");
    if (!seconds || *seconds < 1) {
        return std::nullopt;
    }
    return std::chrono::seconds(*seconds);
}
#endif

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
    // Destroyed with the application (its child), there is no caret left to
    // wake, and the style hints may be gone: asking for them would make anew.
    if (!QCoreApplication::closingDown()) {
        wakeCaret();
    }
}

void QuietIdle::setCaretTimeout(std::chrono::milliseconds caretTimeout)
{
    m_rest.setInterval(caretTimeout);
    if (!m_isResting) {
        m_rest.start();
    }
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

std::optional<int> xsettingsInteger(QByteArrayView settings, QByteArrayView name)
{
    // A header (byte order, 3 unused bytes, serial, count), then each
    // setting: type, 1 unused byte, name length, the name padded to 4 bytes,
    // its serial, and the value: an integer (4 bytes), a string (length and
    // bytes padded to 4) or a colour (8 bytes).
    if (settings.size() < 12 || (settings[0] != 0 && settings[0] != 1)) {
        return std::nullopt;
    }
    const bool isBigEndian = settings[0] == 1;
    qsizetype at = 0;
    const auto card = [&](int bytes) -> std::optional<quint32> {
        if (at > settings.size() - bytes) {
            return std::nullopt;
        }
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const auto byte = static_cast<quint8>(settings[at + (isBigEndian ? i : bytes - 1 - i)]);
            value = (value << 8) | byte;
        }
        at += bytes;
        return value;
    };
    const auto padded = [](quint32 length) { return (qsizetype(length) + 3) / 4 * 4; };
    at = 8;
    const std::optional<quint32> count = card(4);
    for (quint32 i = 0; count && i < *count; ++i) {
        const std::optional<quint32> type = card(1);
        at += 1;
        const std::optional<quint32> nameLength = card(2);
        if (!type || !nameLength || at > settings.size() - padded(*nameLength)) {
            return std::nullopt;
        }
        const QByteArrayView thisName = settings.sliced(at, *nameLength);
        at += padded(*nameLength);
        if (!card(4)) {
            return std::nullopt;
        }
        switch (*type) {
        case 0: {
            const std::optional<quint32> value = card(4);
            if (!value) {
                return std::nullopt;
            }
            if (thisName == name) {
                qint32 signedValue = 0;
                std::memcpy(&signedValue, &*value, sizeof signedValue);
                return signedValue;
            }
            break;
        }
        case 1: {
            const std::optional<quint32> length = card(4);
            if (!length || at > settings.size() - padded(*length)) {
                return std::nullopt;
            }
            at += padded(*length);
            break;
        }
        case 2:
            at += 8;
            break;
        default:
            return std::nullopt;
        }
        if (thisName == name) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::chrono::milliseconds caretBlinkTimeout()
{
#ifdef Q_OS_WIN
    const auto published = windowsCaretTimeout();
#else
    std::optional<std::chrono::milliseconds> published;
#if VELKOR_HAVE_XCB
    published = xsettingsTimeout();
#endif
    if (!published) {
        published = gtkSettingsFileTimeout();
    }
#endif
    return published.value_or(kDefaultBlinkTimeout);
}

void keepIdleQuiet(QApplication &app)
{
    auto *idle = new QuietIdle(kDefaultBlinkTimeout, &app);
    // Asked once the first frame is on its way: the answer is needed only
    // seconds later, and asking costs round trips to the display.
    QTimer::singleShot(0, idle, [idle] { idle->setCaretTimeout(caretBlinkTimeout()); });
}

} // namespace velkor
