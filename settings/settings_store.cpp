#include "settings_store.h"

#include "locale_number.h"
#include "settings_values.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QVariant>

#include <cerrno>
#include <memory>

#include <signal.h>

namespace velkor {

namespace sv = settings_values;

namespace {

// Anything larger is not a settings file of ours (a symbolic link to a device,
// say) and is treated as unreadable rather than read into memory.
constexpr qint64 kMaxFileSize = 1 << 20;

// Private copies of the settings file are named "velkor-settings-<pid>-…".
const QString kSnapshotPrefix = QStringLiteral("velkor-settings-");

// How long a save waits for another process that is saving at the same moment.
// A lock left behind by a killed process is noticed as stale and taken over.
constexpr int kLockTimeoutMs = 5000;

QString sectionKey(const QString &key)
{
    return QString::fromUtf16(sv::kSection) + u'/' + key;
}

// The whole file as it is on disk now; empty when there is no file. Nothing
// when a file is there but cannot be read.
std::optional<QByteArray> readFileContents(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return QByteArray();
    }
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray contents = file.read(kMaxFileSize + 1);
    if (contents.size() > kMaxFileSize || file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return contents;
}

// QSettings keeps one parsed copy of each file per process and parses the file
// again only when its size or its modification time (to the millisecond) has
// changed. Another process that writes a value of the same length ("Kirisute"
// over "4sha5nyu") within the same timestamp tick therefore goes unseen, and a
// later save would even write the stale copy back over it. So every access
// parses a private copy of the file under a fresh name, which no cached copy
// can stand for.
class Snapshot
{
public:
    explicit Snapshot(const QByteArray &contents)
        : m_file(QDir::tempPath() + u'/' + kSnapshotPrefix +
                 QString::number(QCoreApplication::applicationPid()) +
                 QStringLiteral("-XXXXXX.conf"))
    {
        if (!m_file.open() || m_file.write(contents) != contents.size() || !m_file.flush()) {
            return;
        }
        m_file.close();
        m_settings = std::make_unique<QSettings>(m_file.fileName(), QSettings::IniFormat);
    }

    // False when no private copy could be made (no usable temporary folder).
    bool isValid() const { return m_settings != nullptr; }
    QSettings &settings() { return *m_settings; }
    QString fileName() const { return m_file.fileName(); }

private:
    QTemporaryFile m_file;
    std::unique_ptr<QSettings> m_settings;
};

// A process killed in the instant between creating a lock file and writing
// its name into it leaves a lock that names no owner: the settings lock, or
// the ".rmlock" QLockFile takes while it clears a stale one. QLockFile cannot
// tell that from a lock being taken right now, so it honours it until it is
// 30 s old, and every save meanwhile would wait out the timeout and be lost.
// Such a lock is removed once it is older than any lock being taken can be;
// removeStaleLockFile() still refuses while a live process holds it.
constexpr qint64 kOwnerlessLockAgeMs = 1000;

void removeOwnerlessLock(const QString &lockPath)
{
    QLockFile lock(lockPath);
    qint64 pid = 0;
    QString hostName;
    QString appName;
    if (lock.getLockInfo(&pid, &hostName, &appName)) {
        return;
    }
    const QFileInfo info(lockPath);
    if (info.exists() &&
        info.lastModified().msecsTo(QDateTime::currentDateTime()) > kOwnerlessLockAgeMs) {
        lock.removeStaleLockFile();
    }
}

// Waits up to kLockTimeoutMs for the lock. An ownerless lock is looked at
// again on every try, because one a killed process left a moment ago becomes
// removable only once it has aged, well inside the wait.
bool takeLock(QLockFile &lock, const QString &lockPath)
{
    constexpr int kTryMs = 100;
    for (int waited = 0; waited < kLockTimeoutMs; waited += kTryMs) {
        if (lock.tryLock(kTryMs)) {
            return true;
        }
        removeOwnerlessLock(lockPath);
        removeOwnerlessLock(lockPath + QStringLiteral(".rmlock"));
    }
    return lock.tryLock(0);
}

// A process killed while it held a private copy leaves the copy behind, with
// the lock and temporary files QSettings made beside it. Their names carry
// the process id, so whatever belongs to a process that no longer runs can go.
void removeCopiesOfEndedProcesses()
{
    QDir folder(QDir::tempPath());
    const QStringList names =
        folder.entryList({kSnapshotPrefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QStringView rest = QStringView(name).mid(kSnapshotPrefix.size());
        bool isNumber = false;
        const qint64 pid = rest.left(rest.indexOf(u'-')).toLongLong(&isNumber);
        if (!isNumber || pid <= 0 || pid == QCoreApplication::applicationPid()) {
            continue;
        }
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            folder.remove(name);
        }
    }
}

struct Entry
{
    enum class Kind {
        Absent,  // nothing stored, or the file cannot be read at all
        Text,    // a single text
        NotText, // something stored that is not a single text (a list, a variant)
    };
    Kind kind = Kind::Absent;
    QString text;
};

Entry entryFrom(const QSettings &settings, const QString &key)
{
    // After a malformed section header Qt 6.4 answers value() from a partly
    // parsed file; listing the keys first makes it parse the whole file, so a
    // lookup sees exactly the entries a save would keep.
    (void)settings.allKeys();
    const QVariant value = settings.value(sectionKey(key));
    if (!value.isValid() && !settings.contains(sectionKey(key))) {
        return {};
    }
    if (value.typeId() != QMetaType::QString) {
        return {Entry::Kind::NotText, {}};
    }
    return {Entry::Kind::Text, value.toString()};
}

Entry lookUp(const QString &filePath, const QString &key)
{
    const std::optional<QByteArray> contents = readFileContents(filePath);
    if (!contents || contents->isEmpty()) {
        return {};
    }
    Snapshot snapshot(*contents);
    if (snapshot.isValid()) {
        return entryFrom(snapshot.settings(), key);
    }
    // Without a temporary folder the file is read in place, at the risk of the
    // cached copy described above.
    const QSettings direct(filePath, QSettings::IniFormat);
    return entryFrom(direct, key);
}

// The file's new contents: every entry that could be read from the current
// contents, plus the saved one. Built in a fresh, empty file so that the
// status after sync() speaks only of the write (a file that was corrupt when
// read would otherwise report that forever). Nothing when it cannot be built.
std::optional<QByteArray> contentsWith(const QByteArray &current, const QString &key,
                                       const QString &text)
{
    Snapshot target{QByteArray()};
    if (!target.isValid()) {
        return std::nullopt;
    }
    QSettings &out = target.settings();
    if (!current.isEmpty()) {
        Snapshot source(current);
        if (!source.isValid()) {
            return std::nullopt;
        }
        const QSettings &in = source.settings();
        const QStringList keys = in.allKeys();
        for (const QString &existing : keys) {
            out.setValue(existing, in.value(existing));
        }
    }
    out.setValue(sectionKey(key), text);
    out.sync();
    if (out.status() != QSettings::NoError) {
        return std::nullopt;
    }
    return readFileContents(target.fileName());
}

} // namespace

// QSettings' own per-user location, except that it names IniFormat files
// ".ini"; the file keeps the usual ".conf" of a per-user settings file.
SettingsStore::SettingsStore()
    : m_filePath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
                 QString::fromUtf16(sv::kApplication) + u'/' +
                 QString::fromUtf16(sv::kApplication) + QStringLiteral(".conf"))
{}

SettingsStore::SettingsStore(const QString &filePath) : m_filePath(filePath) {}

QString SettingsStore::read(const QString &key, const QString &defaultText) const
{
    const Entry entry = lookUp(m_filePath, key);
    return entry.kind == Entry::Kind::Text ? entry.text : defaultText;
}

bool SettingsStore::save(const QString &key, const QString &text)
{
    removeCopiesOfEndedProcesses();
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    {
        // The same lock QSettings takes, so that two processes saving at once
        // cannot each write back the other's old values.
        const QString lockPath = m_filePath + QStringLiteral(".lock");
        QLockFile lock(lockPath);
        if (!takeLock(lock, lockPath)) {
            return false;
        }
        // A file that is there but cannot be read is not replaced: its other
        // entries would be lost with it.
        const std::optional<QByteArray> current = readFileContents(m_filePath);
        if (!current) {
            return false;
        }
        const std::optional<QByteArray> contents = contentsWith(*current, key, text);
        if (contents) {
            // Written to a temporary file in the same folder, flushed to disk
            // and renamed over the old file: a process killed mid-save leaves
            // either the old file or the new one, never a torn one.
            QSaveFile file(m_filePath);
            return file.open(QIODevice::WriteOnly) && file.write(*contents) == contents->size() &&
                   file.commit();
        }
    }
    // No private copy could be built (no usable temporary folder): QSettings
    // writes the file itself, as atomically, taking the lock released above.
    QSettings direct(m_filePath, QSettings::IniFormat);
    if (direct.status() != QSettings::NoError) {
        return false;
    }
    direct.setValue(sectionKey(key), text);
    direct.sync();
    return direct.status() == QSettings::NoError;
}

std::optional<DiscountMethod> SettingsStore::method() const
{
    const Entry entry = lookUp(m_filePath, QString::fromUtf16(sv::kMethodKey));
    switch (entry.kind) {
    case Entry::Kind::Absent:
        return sv::decodeMethod(sv::kTenths);
    case Entry::Kind::Text:
        return sv::decodeMethod(entry.text);
    case Entry::Kind::NotText:
        break;
    }
    return std::nullopt;
}

void SettingsStore::saveMethod(DiscountMethod method)
{
    save(QString::fromUtf16(sv::kMethodKey), sv::encodeMethod(method));
}

std::optional<RoundingRule> SettingsStore::rounding() const
{
    const Entry entry = lookUp(m_filePath, QString::fromUtf16(sv::kRoundingKey));
    switch (entry.kind) {
    case Entry::Kind::Absent:
        return sv::decodeRounding(sv::kHalfUp);
    case Entry::Kind::Text:
        return sv::decodeRounding(entry.text);
    case Entry::Kind::NotText:
        break;
    }
    return std::nullopt;
}

void SettingsStore::saveRounding(RoundingRule rule)
{
    save(QString::fromUtf16(sv::kRoundingKey), sv::encodeRounding(rule));
}

namespace {

qint32 position(const QString &filePath, const QString &key, const QString &defaultText,
                const LocaleNumbers &numbers)
{
    const Entry entry = lookUp(filePath, key);
    switch (entry.kind) {
    case Entry::Kind::Absent:
        return sv::decodePosition(defaultText, numbers);
    case Entry::Kind::Text:
        return sv::decodePosition(entry.text, numbers);
    case Entry::Kind::NotText:
        break;
    }
    // Stored but unreadable: the same as a text that is not a number.
    return 0;
}

} // namespace

qint32 SettingsStore::top(const QString &defaultText, const LocaleNumbers &numbers) const
{
    return position(m_filePath, QString::fromUtf16(sv::kTopKey), defaultText, numbers);
}

qint32 SettingsStore::left(const QString &defaultText, const LocaleNumbers &numbers) const
{
    return position(m_filePath, QString::fromUtf16(sv::kLeftKey), defaultText, numbers);
}

void SettingsStore::savePosition(qint32 topTwips, qint32 leftTwips)
{
    save(QString::fromUtf16(sv::kTopKey), sv::encodePosition(topTwips));
    save(QString::fromUtf16(sv::kLeftKey), sv::encodePosition(leftTwips));
}

QString SettingsStore::filePath() const
{
    return m_filePath;
}

} // namespace velkor
