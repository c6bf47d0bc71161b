// Cost of the settings store's accesses on a typical file: one read of the
// file, the start-up snapshot of all four entries decoded, and one save, each
// from the file on disk as it is at that moment.

#include "locale_number.h"
#include "settings_store.h"
#include "settings_testing.h"
#include "settings_values.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

// Repeats the access for at least a fifth of a second and returns the
// average time per run in microseconds.
double microsecondsPerRun(const std::function<bool()> &access)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long long runs = 0;
    long long failures = 0;
    for (;;) {
        failures += access() ? 0 : 1;
        ++runs;
        const std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
        if (elapsed.count() >= 200'000.0 && runs >= 3) {
            if (failures != 0) {
                std::printf("  (%lld of %lld runs failed)\n", failures, runs);
            }
            return elapsed.count() / static_cast<double>(runs);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Velkor/Velkor.conf"));
    velkor::SettingsStore store(path);
    store.savePosition(4605, 7080);
    store.saveMethod(velkor::DiscountMethod::PerCent);
    store.saveRounding(velkor::RoundingRule::Truncate);
    const velkor::LocaleNumbers numbers{QLocale(QLocale::Japanese, QLocale::Japan)};
    QFile file(path);
    std::printf("settings file: %lld bytes\n", file.size());

    namespace sv = velkor::settings_values;
    const QString method = QStringLiteral("Henhou");
    std::printf("%-40s %10.2f us\n", "one read of the file (snapshot)", microsecondsPerRun([&] {
                    return store.snapshot().method.text == QLatin1String("Per");
                }));
    std::printf("%-40s %10.2f us\n", "start-up snapshot, decoded", microsecondsPerRun([&] {
                    const velkor::SettingsSnapshot snapshot = store.snapshot();
                    return sv::positionOf(snapshot.top, {}, numbers) == 4605 &&
                           sv::positionOf(snapshot.left, {}, numbers) == 7080 &&
                           sv::methodOf(snapshot.method) && sv::roundingOf(snapshot.rounding);
                }));
    std::printf("%-40s %10.2f us\n", "save one entry (lock, write, rename)",
                microsecondsPerRun([&] {
                    return velkor::SettingsTesting::save(store, method, QStringLiteral("Per"));
                }));
    bool isPerCent = false;
    std::printf("%-40s %10.2f us\n", "save a changed entry", microsecondsPerRun([&] {
                    isPerCent = !isPerCent;
                    return velkor::SettingsTesting::save(
                        store, method, isPerCent ? QStringLiteral("Per") : QStringLiteral("Wari"));
                }));

    // A hand-damaged file: a variant nested 22 000 deep (418 KB), which the
    // store recognises by its first characters and never decodes.
    QByteArray nested = "[Setting]\nTp=4605\nLf=7080\nHenhou=@Variant(";
    for (int level = 0; level < 22000; ++level) {
        nested += "\\0\\0\\0\\t\\0\\0\\0\\0\\x1";
    }
    nested += "\\0\\0\\0\\n\\0\\0\\0\\0\\0)\nShosho=Kirisute\n";
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(nested) != nested.size()) {
        std::puts("cannot write the damaged file");
        return 1;
    }
    file.close();
    std::printf("damaged settings file: %lld bytes\n", file.size());
    std::printf("%-40s %10.2f us\n", "start-up snapshot of the damaged file",
                microsecondsPerRun([&] {
                    const velkor::SettingsSnapshot snapshot = store.snapshot();
                    return !sv::methodOf(snapshot.method) &&
                           sv::positionOf(snapshot.top, {}, numbers) == 4605;
                }));
    return 0;
}
