// Arbitrary bytes as the settings file. Input: two bytes choosing the locale,
// then the file's contents.
//
// Reading must neither crash nor hang. A file that can be read always takes a
// save, and a save changes nothing but the saved entry's value (or adds its
// line): every other entry reads as before, every other byte stays, and the
// saved text reads back as itself. A text the file cannot hold as it is (a
// line break, a ';', '"' or '\', a leading '@', blanks around it) is refused,
// and then not a byte changes.

#include "fuzz_support.h"
#include "settings_change.h"
#include "settings_store.h"
#include "settings_testing.h"

#include <QFile>
#include <QTemporaryDir>

using namespace velkor;
using velkor::fuzz::check;
using velkor::fuzz::describe;
using StoredValue = settings_values::StoredValue;
namespace sv = settings_values;

namespace {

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

std::string describeValue(const StoredValue &value)
{
    switch (value.kind) {
    case StoredValue::Kind::Absent:
        return "absent";
    case StoredValue::Kind::Text:
        return describe(value.text);
    case StoredValue::Kind::NotText:
        return "no text";
    }
    return "?";
}

std::string describeSnapshot(const SettingsSnapshot &snapshot)
{
    std::string described;
    for (const sv::Key &key : sv::kKeys) {
        described += (described.empty() ? "" : " ") + describeValue(snapshot.*key.value);
    }
    return described;
}

bool isWritable(const QString &text)
{
    // What a trimmed byte view drops at either end.
    const auto isBlank = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    for (const char16_t c : {u'\n', u'\r', u';', u'"', u'\\'}) {
        if (text.contains(QChar(c))) {
            return false;
        }
    }
    // A byte order mark in front of a value is dropped as UTF-8 is decoded.
    return text.isValidUtf16() && !text.startsWith(u'@') && !text.startsWith(QChar(0xfeff)) &&
           (text.isEmpty() || (!isBlank(text.front()) && !isBlank(text.back())));
}

// Saves key = text; checks that it lands as said, or that a refused save
// changed nothing. Returns the file as it is afterwards.
QByteArray checkSave(SettingsStore &store, const QByteArray &before, const QString &key,
                     const QString &text, const LocaleNumbers &numbers)
{
    const SettingsSnapshot old = store.snapshot();
    const bool isSaved = SettingsTesting::save(store, key, text);
    // As text: a UTF-16 file that already holds the saved value stays UTF-16.
    const QByteArray raw = fileContents(SettingsTesting::filePath(store));
    const QByteArray after = settings_file::asUtf8(raw).value_or(raw);
    const SettingsSnapshot now = store.snapshot();
    const auto describeChange = [&] {
        return "key " + key.toStdString() + " text " + describe(text) + "\n  before " +
               describeSnapshot(old) + "\n  after " + describeSnapshot(now);
    };
    check(isSaved == isWritable(text), numbers,
          "a save is refused exactly when the text cannot be written", describeChange);
    if (!isSaved) {
        check(after == before, numbers, "a refused save changes nothing", describeChange);
        return after;
    }
    for (const sv::Key &entry : sv::kKeys) {
        const StoredValue expected =
            entry.name == key ? StoredValue{StoredValue::Kind::Text, text} : old.*entry.value;
        check(now.*entry.value == expected, numbers, "a save sets its entry and keeps the others",
              describeChange);
    }
    const QString beyond = test::changeBeyondTheSavedLine(before, after, key);
    check(beyond.isEmpty(), numbers, "a save changes only the saved entry's value",
          [&] { return beyond.toStdString(); });
    return after;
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
    // A file saved as UTF-16 is saved back as the same text in UTF-8; one
    // that does not convert is never replaced.
    const std::optional<QByteArray> readable = settings_file::asUtf8(original);
    if (!readable) {
        check(!store.saveMethod(DiscountMethod::PerCent) && fileContents(path) == original, numbers,
              "a file that cannot be read is never replaced", [] { return std::string(); });
        return 0;
    }
    QByteArray contents =
        checkSave(store, *readable, QStringLiteral("Henhou"), QStringLiteral("Per"), numbers);
    // The first line of the file as a text, which may or may not be writable.
    const QString text = QString::fromUtf8(original.left(24).split('\n').front());
    contents = checkSave(store, contents, QStringLiteral("Shosho"), text, numbers);

    // Both edges in one save: both land, nothing else changes.
    const SettingsSnapshot before = store.snapshot();
    check(store.savePosition(15, -30), numbers, "a position save lands",
          [] { return std::string(); });
    const SettingsSnapshot moved = store.snapshot();
    check(moved.top == StoredValue{StoredValue::Kind::Text, "15"} &&
              moved.left == StoredValue{StoredValue::Kind::Text, "-30"} &&
              moved.method == before.method && moved.rounding == before.rounding,
          numbers, "a position save writes both edges and nothing else",
          [&] { return describeSnapshot(moved); });
    return 0;
}
