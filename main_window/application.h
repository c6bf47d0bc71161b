#pragma once

class QWidget;

namespace velkor {

class ShutdownSignals;

// The program: builds the application, the services, the settings store and
// the main window, and runs the event loop until the main window has closed.
int runApplication(int argc, char *argv[]);

// Prefers X11 where both it and Wayland are on offer: only X11 lets a window
// report and choose its own position, which the main window stores. An
// explicit QT_QPA_PLATFORM is left alone. Call before creating the
// application.
void preferX11Platform();

// Closes mainWindow through its normal closing path (which saves its position
// and ends the program) on SIGTERM, SIGHUP or SIGINT and when the session
// manager asks the program to save its data at logout.
void closeOnShutdown(QWidget &mainWindow, ShutdownSignals &shutdownSignals);

} // namespace velkor
