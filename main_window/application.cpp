#include "application.h"

#include "app_icon.h"
#include "form1.h"
#include "main_window_accessibility.h"
#include "qt_services.h"
#include "qt_start.h"
#include "quiet_idle.h"
#include "session_events.h"
#include "settings_store.h"
#include "shutdown_signals.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QSessionManager>
#include <QTranslator>

namespace velkor {

QStringList qtTranslationFolders()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString loadQtJapanese(QCoreApplication &app, const QStringList &folders)
{
    auto *translator = new QTranslator(&app);
    for (const QString &folder : folders) {
        if (translator->load(QStringLiteral("qtbase_ja"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            return translator->filePath();
        }
    }
    delete translator;
    return QString();
}

void closeOnShutdown(QWidget &mainWindow, ShutdownSignals &shutdownSignals)
{
    // The window is the connections' context: once it is gone they are too.
    QWidget *window = &mainWindow;
    const auto closeWindow = [window] { window->close(); };
    QObject::connect(&shutdownSignals, &ShutdownSignals::shutdownRequested, &mainWindow,
                     closeWindow);
}

void followSession(Form1 &mainWindow, SessionEvents &session)
{
    Form1 *window = &mainWindow;
    QObject::connect(&session, &SessionEvents::saveRequested, window,
                     [window] { window->savePosition(); });
    QObject::connect(&session, &SessionEvents::endRequested, window, [window] { window->close(); });
    if (!qGuiApp) {
        return;
    }
    // Qt asks for both at checkpoints as well as at logout, and for one of
    // them only when the manager wants only one kind of save; neither means
    // the session ends. On X11 the end is the manager's Die, which Qt answers
    // by closing every window, the main window's closing path included.
    const auto checkpoint = [&session](QSessionManager &) { session.checkpoint(); };
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &session, checkpoint);
    QObject::connect(qGuiApp, &QGuiApplication::saveStateRequest, &session, checkpoint);
}

int runApplication(int argc, char *argv[])
{
    const std::unique_ptr<QApplication> application = startApplication(argc, argv);
    QApplication &app = *application;
    loadQtJapanese(app);
    deferStandardIcons();
    keepIdleQuiet(app);
    QCoreApplication::setOrganizationName(QStringLiteral("Velkor"));
    QCoreApplication::setApplicationName(QStringLiteral("Velkor"));

    int code = 0;
    {
        QtServices services;
        SettingsStore store;
        ShutdownSignals shutdownSignals;
        SessionEvents session;
        Form1 mainWindow(services, store);
        describeForAccessibility(mainWindow);
        closeOnShutdown(mainWindow, shutdownSignals);
        followSession(mainWindow, session);
        // Once the closing path has saved everything, the session's end on
        // Windows ends the process before Windows does (see endAtOnce).
        QObject::connect(&session, &SessionEvents::endRequested, &mainWindow, [] { endAtOnce(0); });
        mainWindow.show();
        setWindowIconOnceShown(appIcon());
        code = app.exec();
    }
    return endApplication(code);
}

} // namespace velkor
