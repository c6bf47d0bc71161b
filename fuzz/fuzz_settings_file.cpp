// Arbitrary bytes as the settings file. Input: two bytes choosing the locale,
// then the file's contents.
//
// Reading must neither crash nor hang, the typed accessors and the snapshot
// must agree with the stored texts, and a save must change nothing but the
// saved entry's line: every other entry reads as before, every other byte
// stays. A file that uses none of the INI forms the store deliberately reads
// differently (QSettings' "@" values, escapes that could spell one, escaped
// or nested key names) must read exactly as QSettings reads it, before and
// after a save.

#include "fuzz_support.h"
#include "settings_change.h"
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

std::string describeEntries(const Entries &entries)
{
    return describe(entries.top) + " " + describe(entries.left) + " " + describe(entries.method) +
           " " + describe(entries.rounding);
}

const QString &folderPath()
{
    static QTemporaryDir folder;
    static const QString path = folder.path();
    return path;
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether QSettings' reading can serve as the reference for these bytes.
bool isComparableWithQSettings(QByteArrayView contents)
{
    for (const char c : contents) {
        if (c == '@' || c == '\\' || c == '%' || c == '/') {
            return false;
        }
    }
    return true;
}

// The four entries as QSettings reads them, from a copy under a name of its
// own (QSettings keeps parsed files by name).
Entries readWithQSettings(QByteArrayView contents)
{
    QTemporaryFile copy(folderPath() + QStringLiteral("/reference-XXXXXX.conf"));
    if (!copy.open()) {
        std::abort();
    }
    copy.write(contents.data(), contents.size());
    copy.close();
    const QSettings settings(copy.fileName(), QSettings::IniFormat);
    (void)settings.allKeys(); // parse every section (see the store's tests)
    const auto text = [&](const char16_t *key) {
        const QVariant value = settings.value(QStringLiteral("Setting/") + QString::fromUtf16(key));
        return value.typeId() == QMetaType::QString ? value.toString() : kAbsent;
    };
    return {text(sv::kTopKey), text(sv::kLeftKey), text(sv::kMethodKey), text(sv::kRoundingKey)};
}

bool operator==(const Entries &a, const Entries &b)
{
    return a.top == b.top && a.left == b.left && a.method == b.method && a.rounding == b.rounding;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input input(data, size);
    const LocaleNumbers &numbers = fuzz::numbersFor(input.word());
    const std::size_t headerSize = std::min<std::size_t>(size, 2);
    const QByteArray original(reinterpret_cast<const char *>(data + headerSize),
                              static_cast<qsizetype>(size - headerSize));

    const QString path = folderPath() + QStringLiteral("/Velkor.conf");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(original) != original.size()) {
            std::abort();
        }
    }

    SettingsStore store(path);
    const Entries before = readAll(store);
    const bool isComparable = isComparableWithQSettings(original);
    if (isComparable) {
        const Entries reference = readWithQSettings(original);
        check(before == reference, numbers, "the store reads what QSettings reads", [&] {
            return describeEntries(before) + "\n  QSettings " + describeEntries(reference);
        });
    }

    const SettingsSnapshot snapshot = store.snapshot();
    const std::optional<DiscountMethod> method = store.method();
    check(method == snapshot.method(), numbers, "the snapshot's method is the store's",
          [] { return std::string(); });
    if (before.method != kAbsent) {
        check(method == sv::decodeMethod(before.method), numbers,
              "the stored method text decides the method", [&] { return describe(before.method); });
    } else {
        check(!method || *method == DiscountMethod::Tenths, numbers,
              "with no method text the method is tenths or no choice",
              [] { return std::string(); });
    }
    const std::optional<RoundingRule> rounding = store.rounding();
    check(rounding == snapshot.rounding(), numbers, "the snapshot's rounding is the store's",
          [] { return std::string(); });
    if (before.rounding != kAbsent) {
        check(rounding == sv::decodeRounding(before.rounding), numbers,
              "the stored rounding text decides the rounding rule",
              [&] { return describe(before.rounding); });
    }
    const QString fallback = QStringLiteral("120");
    const qint32 top = store.top(fallback, numbers);
    check(top == snapshot.top(fallback, numbers), numbers, "the snapshot's top is the store's",
          [] { return std::string(); });
    if (before.top != kAbsent) {
        check(top == sv::decodePosition(before.top, numbers), numbers,
              "the stored top text decides the top edge", [&] { return describe(before.top); });
    } else {
        check(top == 120 || top == 0, numbers, "with no top text the default or 0 is used",
              [&] { return std::to_string(top); });
    }
    const qint32 left = store.left(fallback, numbers);
    check(left == snapshot.left(fallback, numbers), numbers, "the snapshot's left is the store's",
          [] { return std::string(); });
    if (before.left != kAbsent) {
        check(left == sv::decodePosition(before.left, numbers), numbers,
              "the stored left text decides the left edge", [&] { return describe(before.left); });
    }

    // One entry saved. It may be refused (a file it cannot change safely),
    // but then not a byte may change.
    const QString methodKey = QString::fromUtf16(sv::kMethodKey);
    const bool isSaved = store.save(methodKey, QString::fromUtf16(sv::kPerCent));
    const QByteArray saved = fileContents(path);
    const Entries after = readAll(store);
    const auto describeChange = [&] {
        return "before " + describeEntries(before) + "\n  after " + describeEntries(after);
    };
    if (!isSaved) {
        check(saved == original, numbers, "a refused save changes nothing", describeChange);
        return 0;
    }
    check(after.method == QStringView(sv::kPerCent), numbers, "a saved entry reads back",
          describeChange);
    check(after.top == before.top && after.left == before.left && after.rounding == before.rounding,
          numbers, "a save keeps the other entries", describeChange);
    const QString beyond = test::changeBeyondTheSavedLine(original, saved, methodKey);
    check(beyond.isEmpty(), numbers, "a save changes only the saved entry's line",
          [&] { return beyond.toStdString(); });
    if (isComparable) {
        check(readWithQSettings(saved) == after, numbers, "QSettings reads what was saved",
              describeChange);
    }

    // Both edges in one save: both land, nothing else changes.
    const SettingsStore::Assignment position[] = {
        {QString::fromUtf16(sv::kTopKey), QStringLiteral("15")},
        {QString::fromUtf16(sv::kLeftKey), QStringLiteral("-30")}};
    if (store.save(position)) {
        const Entries moved = readAll(store);
        check(moved.top == u"15" && moved.left == u"-30" && moved.method == after.method &&
                  moved.rounding == after.rounding,
              numbers, "a position save writes both edges and nothing else",
              [&] { return describeEntries(moved); });
    } else {
        check(fileContents(path) == saved, numbers, "a refused position save changes nothing",
              [] { return std::string(); });
    }
    return 0;
}
