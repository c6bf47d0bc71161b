// Saves one entry over and over, as another instance of the program would:
// settings_writer <file> <key> <count> saves the texts 0 to count - 1;
// settings_writer <file> position <count> <base> saves both edges at once,
// each base + 0 to base + count - 1.
// Exits with the number of saves that failed or read back wrong.
#include "settings_store.h"
#include "settings_testing.h"
#include "stored_text.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool isPosition = args.size() == 5 && args.at(2) == QLatin1String("position");
    if (args.size() != 4 && !isPosition) {
        return 255;
    }
    velkor::SettingsStore store(args.at(1));
    const QString &key = args.at(2);
    const int count = args.at(3).toInt();
    const int base = isPosition ? args.at(4).toInt() : 0;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        if (isPosition) {
            store.savePosition(base + i, base + i);
            const velkor::SettingsSnapshot saved = store.snapshot();
            failures += saved.top != saved.left;
            continue;
        }
        const QString text = QString::number(i);
        if (!velkor::SettingsTesting::save(store, key, text)) {
            qWarning("settings_writer: saving %s=%d failed", qPrintable(key), i);
            ++failures;
        } else if (const QString back = velkor::test::storedText(args.at(1), key, {});
                   back != text) {
            qWarning("settings_writer: %s=%d read back as \"%s\"", qPrintable(key), i,
                     qPrintable(back));
            ++failures;
        }
    }
    return qMin(failures, 254);
}
