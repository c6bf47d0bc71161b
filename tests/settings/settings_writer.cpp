// Saves one entry over and over, as another instance of the program would:
// settings_writer <file> <key> <count> saves the texts 0 to count - 1.
// Exits with the number of saves that failed or read back wrong.
#include "settings_store.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        return 255;
    }
    velkor::SettingsStore store(args.at(1));
    const QString &key = args.at(2);
    const int count = args.at(3).toInt();
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const QString text = QString::number(i);
        if (!store.save(key, text) || store.read(key, {}) != text) {
            ++failures;
        }
    }
    return qMin(failures, 254);
}
