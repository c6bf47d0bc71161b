#include "application.h"

#include "app_icon.h"
#include "form1.h"
#include "main_window_accessibility.h"
#include "qt_services.h"
#include "settings_store.h"
#include "shutdown_signals.h"

#include <QApplication>
#include <QSessionManager>

namespace velkor {

void preferX11Platform()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    }
}

void closeOnShutdown(QWidget &mainWindow, ShutdownSignals &shutdownSignals)
{
    // The window is the connections' context: once it is gone they are too.
    QWidget *window = &mainWindow;
    const auto closeWindow = [window] { window->close(); };
    QObject::connect(&shutdownSignals, &ShutdownSignals::shutdownRequested, &mainWindow,
                     closeWindow);
    if (qGuiApp) {
        QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &mainWindow,
                         [closeWindow](QSessionManager &) { closeWindow(); });
    }
}

int runApplication(int argc, char *argv[])
{
    preferX11Platform();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velkor"));
    QCoreApplication::setApplicationName(QStringLiteral("Velkor"));
    QApplication::setWindowIcon(appIcon());

    QtServices services;
    SettingsStore store;
    ShutdownSignals shutdownSignals;
    Form1 mainWindow(services, store);
    describeForAccessibility(mainWindow);
    closeOnShutdown(mainWindow, shutdownSignals);
    mainWindow.show();
    return app.exec();
}

} // namespace velkor
