// Arbitrary bytes as the settings file. Input: two bytes choosing the locale,
// then the file's contents.
//
// Reading must neither crash nor hang, the typed accessors must agree with the
// stored texts, and saving one entry must keep every other entry as it read
// before (a save that loses the other settings loses the user's data), except
// where QSettings itself turns an entry that read as nothing into a text.

#include "fuzz_support.h"
#include "settings_store.h"
#include "settings_values.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QVariant>

using namespace velkor;
using velkor::fuzz::check;
using velkor::fuzz::describe;
namespace sv = velkor::settings_values;

namespace {

// A lone U+FFFF (a noncharacter nobody stores; only a hand-written "\xffff"
// could) stands for "nothing readable stored".
const QString kAbsent(QChar(0xFFFF));

struct Entries
{
    QString top, left, method, rounding;
};

Entries readAll(const SettingsStore &store)
{
    return {store.read(QString::fromUtf16(sv::kTopKey), kAbsent),
            store.read(QString::fromUtf16(sv::kLeftKey), kAbsent),
            store.read(QString::fromUtf16(sv::kMethodKey), kAbsent),
            store.read(QString::fromUtf16(sv::kRoundingKey), kAbsent)};
}

// What QSettings makes of each entry once it has parsed the whole file, read
// from a copy under a fresh name (QSettings keeps parsed files by name):
// nothing, a text, or another value, which it would write as its text.
struct Stored
{
    enum class Kind { Absent, Text, Other };
    Kind kind = Kind::Absent;
    QString text;
};

Stored storedEntry(const QSettings &settings, const char16_t *key)
{
    const QString path = QStringLiteral("Setting/") + QString::fromUtf16(key);
    if (!settings.allKeys().contains(path)) {
        return {};
    }
    const QVariant value = settings.value(path);
    return {value.typeId() == QMetaType::QString ? Stored::Kind::Text : Stored::Kind::Other,
            value.toString()};
}

const QString &folderPath()
{
    static QTemporaryDir folder;
    static const QString path = folder.path();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input input(data, size);
    const LocaleNumbers &numbers = fuzz::numbersFor(input.word());
    const std::size_t headerSize = std::min<std::size_t>(size, 2);

    const QString path = folderPath() + QStringLiteral("/Velkor.conf");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::abort();
        }
        file.write(reinterpret_cast<const char *>(data + headerSize),
                   static_cast<qint64>(size - headerSize));
    }

    SettingsStore store(path);
    const Entries before = readAll(store);

    const std::optional<DiscountMethod> method = store.method();
    if (before.method != kAbsent) {
        check(method == sv::decodeMethod(before.method), numbers,
              "the stored method text decides the method", [&] { return describe(before.method); });
    } else {
        check(!method || *method == DiscountMethod::Tenths, numbers,
              "with no method text the method is tenths or no choice",
              [] { return std::string(); });
    }
    const std::optional<RoundingRule> rounding = store.rounding();
    if (before.rounding != kAbsent) {
        check(rounding == sv::decodeRounding(before.rounding), numbers,
              "the stored rounding text decides the rounding rule",
              [&] { return describe(before.rounding); });
    }
    const QString fallback = QStringLiteral("120");
    const qint32 top = store.top(fallback, numbers);
    if (before.top != kAbsent) {
        check(top == sv::decodePosition(before.top, numbers), numbers,
              "the stored top text decides the top edge", [&] { return describe(before.top); });
    } else {
        check(top == 120 || top == 0, numbers, "with no top text the default or 0 is used",
              [&] { return std::to_string(top); });
    }
    const qint32 left = store.left(fallback, numbers);
    if (before.left != kAbsent) {
        check(left == sv::decodePosition(before.left, numbers), numbers,
              "the stored left text decides the left edge", [&] { return describe(before.left); });
    }

    // A save keeps the other entries. It may refuse (a file it cannot take
    // apart safely), but then nothing may change at all.
    const bool isSaved =
        store.save(QString::fromUtf16(sv::kMethodKey), QString::fromUtf16(sv::kPerCent));
    const Entries after = readAll(store);
    const auto describeEntries = [&] {
        return "before " + describe(before.top) + " " + describe(before.left) + " " +
               describe(before.method) + " " + describe(before.rounding) + "\n  after " +
               describe(after.top) + " " + describe(after.left) + " " + describe(after.method) +
               " " + describe(after.rounding);
    };
    if (isSaved) {
        check(after.method == QStringView(sv::kPerCent), numbers, "a saved entry reads back",
              describeEntries);
        // The entries are carried over as QSettings values, which changes
        // two things for an entry that read as nothing. QSettings writes a
        // number or a truth value held as a variant as plain text. And in a
        // file with a broken section header, QSettings may not find a key
        // that it lists once it has parsed the whole file (the save lists
        // them all). Such an entry may read as QSettings' text for it after.
        QTemporaryFile copy(folderPath() + QStringLiteral("/copy-XXXXXX.conf"));
        if (!copy.open()) {
            std::abort();
        }
        copy.write(reinterpret_cast<const char *>(data + headerSize),
                   static_cast<qint64>(size - headerSize));
        copy.close();
        const QSettings settings(copy.fileName(), QSettings::IniFormat);
        const auto keeps = [&](const QString &was, const QString &is, const char16_t *key) {
            const Stored stored = storedEntry(settings, key);
            return is == was ||
                   (was == kAbsent && stored.kind != Stored::Kind::Absent && is == stored.text);
        };
        check(keeps(before.top, after.top, sv::kTopKey) &&
                  keeps(before.left, after.left, sv::kLeftKey) &&
                  keeps(before.rounding, after.rounding, sv::kRoundingKey),
              numbers, "a save keeps the other entries", describeEntries);
    } else {
        check(after.top == before.top && after.left == before.left &&
                  after.method == before.method && after.rounding == before.rounding,
              numbers, "a refused save changes nothing", describeEntries);
    }
    return 0;
}
