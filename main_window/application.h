#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;
class QWidget;

namespace velkor {

class Form1;
class SessionEvents;
class ShutdownSignals;

// The program: builds the application, the services, the settings store and
// the main window, and runs the event loop until the main window has closed.
int runApplication(int argc, char *argv[]);

// Where Qt's translation is looked for, in order: a "translations" folder
// beside the executable (the Windows package carries its own copy there),
// then Qt's translations folder.
QStringList qtTranslationFolders();

// Installs Qt's Japanese translation, whatever the locale: every text of the
// program is Japanese, so Qt's own (the standard buttons, the text fields'
// context menu) are too. Takes the first of folders that has it and returns
// the file it loaded, or an empty text when none has it; Qt's texts then stay
// English.
QString loadQtJapanese(QCoreApplication &app, const QStringList &folders = qtTranslationFolders());

// Closes mainWindow through its normal closing path (which saves its position
// and ends the program) on SIGTERM, SIGHUP or SIGINT.
void closeOnShutdown(QWidget &mainWindow, ShutdownSignals &shutdownSignals);

// Makes mainWindow follow the desktop session: every save the session asks
// for (a checkpoint, a logout that may yet be cancelled, a manager gone away)
// saves the window's position and leaves the program running; the session's
// end closes the window through its normal closing path. Feeds Qt's commit
// and save-state requests into session.
void followSession(Form1 &mainWindow, SessionEvents &session);

} // namespace velkor
