// One instance's share of a stress run of the settings store, built against
// this version's settings library or an earlier one's (bench/settings_versions.sh):
//
//   velkor_settings_saver <file> <key> <saves>
//
// saves key = 1, 2, ... saves, one save at a time, and before each one reads
// the file (as another program would, not through the library) to check that
// the value it saved last is still there. Only this process writes that key,
// so any other value means another save wrote back what it had read before
// this one's save: a lost update. Prints "lost <n> failed <n>".
//
// Only SettingsStore(path) and save(key, text) are used: every version has
// them.
#include "settings_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

// The key's value in the file's "Setting" section, or "" when it has none.
QByteArray storedValue(const QString &path, const QByteArray &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    bool isOurs = false;
    QByteArray value;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            isOurs = trimmed == "[Setting]";
        } else if (isOurs && trimmed.startsWith(key + '=')) {
            value = trimmed.mid(key.size() + 1).trimmed();
        }
    }
    return value;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: velkor_settings_saver <file> <key> <saves>\n");
        return 2;
    }
    const QString &path = args.at(1);
    const QString &key = args.at(2);
    const int saves = args.at(3).toInt();
    velkor::SettingsStore store(path);
    QByteArray last = storedValue(path, key.toLatin1());
    int lost = 0;
    int failed = 0;
    for (int i = 1; i <= saves; ++i) {
        if (storedValue(path, key.toLatin1()) != last) {
            ++lost;
        }
        const QByteArray text = QByteArray::number(i);
        if (store.save(key, QString::fromLatin1(text))) {
            last = text;
        } else {
            ++failed;
        }
    }
    std::printf("lost %d failed %d\n", lost, failed);
    return 0;
}
