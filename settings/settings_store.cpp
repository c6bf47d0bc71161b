#include "settings_store.h"

#include "settings_values.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <chrono>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velkor {

namespace sv = settings_values;

namespace {

using namespace std::chrono_literals;

// Anything larger is not a settings file of ours and is treated as
// unreadable rather than read into memory. A save that would take the file
// past it is refused, so the store never locks itself out.
constexpr qint64 kMaxFileSize = 1 << 20;

// A save holds the lock for a few milliseconds. A lock older than this was
// left by a process killed while saving (one killed before it could write its
// name into the lock cannot be told from a live one by anything but age), and
// is taken over; a save waits at most kLockWait for another one to finish.
constexpr std::chrono::milliseconds kStaleLockTime = 1000ms;
constexpr std::chrono::milliseconds kLockWait = 2000ms;
constexpr std::chrono::milliseconds kLockPauseCap = 20ms;

// The whole of a regular file of at most maxSize bytes; nothing for anything
// else or when it cannot be read. The caller has already checked the type;
// the check is repeated on the open file, since the path may change between
// the two.
//
// The store's only platform-specific code. On POSIX systems a FIFO or a
// device can stand at any path, and open() on a FIFO waits for a writer for
// ever, deaf to the signals that would close the window, so the file is
// opened without blocking and its type is checked on the open descriptor. On Windows no such thing
// sits at a path in the user's profile: the regular-file check suffices.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxSize)
{
#ifdef Q_OS_WIN
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray contents = file.read(maxSize + 1);
    if (contents.size() > maxSize || file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return contents;
#else
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<QByteArray> result;
    struct stat status = {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= maxSize) {
        QByteArray contents;
        contents.reserve(qsizetype(status.st_size) + 1);
        char chunk[4096];
        for (;;) {
            const ssize_t count = ::read(fd, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 || contents.size() + count > maxSize) {
                break;
            }
            if (count == 0) {
                result = std::move(contents);
                break;
            }
            contents.append(chunk, qsizetype(count));
        }
    }
    ::close(fd);
    return result;
#endif
}

// The file as it is on disk now: empty when there is none, nothing when
// something is there that cannot be read (a folder, a FIFO, a device, a file
// over the size cap or without read permission).
std::optional<QByteArray> currentContents(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        // A dangling symbolic link is something there too: saving would
        // replace the link.
        return info.isSymLink() ? std::nullopt : std::optional<QByteArray>(QByteArray());
    }
    if (!info.isFile()) {
        return std::nullopt;
    }
    std::optional<QByteArray> contents = readRegularFile(path, kMaxFileSize);
    return contents ? settings_file::asUtf8(*std::move(contents)) : std::nullopt;
}

// QLockFile clears a stale lock under a second lock, "<lock>.rmlock", whose
// own stale time is fixed at 30 s. A process killed while holding that one
// leaves it empty, and every save would fail for the next 30 s. It is
// removed once it is older than a removal can take; removeStaleLockFile()
// refuses while a live process holds it.
void removeAbandonedRemovalLock(const QString &lockPath)
{
    const QString removalLockPath = lockPath + QStringLiteral(".rmlock");
    const QFileInfo info(removalLockPath);
    if (info.exists() && std::chrono::milliseconds(info.lastModified().msecsTo(
                             QDateTime::currentDateTime())) > kStaleLockTime) {
        QLockFile(removalLockPath).removeStaleLockFile();
    }
}

// Tries often rather than in QLockFile's own growing sleeps (100 ms first),
// so that a save is not starved by others taking the lock between its tries.
bool takeLock(QLockFile &lock, const QString &lockPath)
{
    lock.setStaleLockTime(kStaleLockTime);
    const QDeadlineTimer deadline(kLockWait);
    for (auto pause = 1ms;; pause = std::min(pause * 2, kLockPauseCap)) {
        if (lock.tryLock(0ms)) {
            return true;
        }
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired()) {
            return false; // no permission or no lock can be made there, or waited enough
        }
        removeAbandonedRemovalLock(lockPath);
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        QThread::msleep(static_cast<unsigned long>(std::min(pause, left).count()));
    }
}

// Writes contents in place of the file, all or nothing: a temporary file in
// the same folder, renamed over the old one only when every byte is written.
// QSaveFile::commit() would rename even after a buffered write failed (a full
// disk reports only at the final flush), so the file is written unbuffered,
// every write is checked, and any failure cancels.
bool writeAndRename(const QString &path, const QByteArray &contents, bool *isRenameRefused)
{
    *isRenameRefused = false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return false;
    }
    if (file.write(contents) != contents.size() || !file.flush() ||
        file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    if (file.commit()) {
        return true;
    }
    *isRenameRefused = file.error() == QFileDevice::RenameError;
    return false;
}

bool replaceFile(const QString &path, const QByteArray &contents)
{
    bool isRenameRefused = false;
#ifdef Q_OS_WIN
    // Windows refuses to rename over a file that another handle holds open
    // without delete sharing: a second instance reading it, a virus scanner,
    // a search indexer. Such a handle is held for moments only, so the save
    // tries again for a while before it counts as failed.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (writeAndRename(path, contents, &isRenameRefused)) {
            return true;
        }
        if (!isRenameRefused) {
            return false;
        }
        QThread::msleep(20);
    }
#endif
    return writeAndRename(path, contents, &isRenameRefused);
}

} // namespace

// The usual per-user settings location (XDG_CONFIG_HOME, ~/.config, or the
// roaming application data folder on Windows).
SettingsStore::SettingsStore()
    : m_filePath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
                 QString::fromUtf16(sv::kApplication) + u'/' +
                 QString::fromUtf16(sv::kApplication) + QStringLiteral(".conf"))
{}

SettingsStore::SettingsStore(const QString &filePath) : m_filePath(filePath) {}

SettingsSnapshot SettingsStore::snapshot() const
{
    const std::optional<QByteArray> contents = currentContents(m_filePath);
    if (!contents) {
        return {};
    }
    const QStringView keys[] = {sv::kTopKey, sv::kLeftKey, sv::kMethodKey, sv::kRoundingKey};
    const std::vector<sv::StoredValue> values = settings_file::valuesOf(*contents, keys);
    return {values[0], values[1], values[2], values[3]};
}

bool SettingsStore::save(const QString &key, const QString &text)
{
    const Assignment assignment{key, text};
    return save(std::span<const Assignment>(&assignment, 1));
}

bool SettingsStore::save(std::span<const Assignment> assignments)
{
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath())) {
        return false;
    }
    // One read-modify-write under the lock, so that two processes saving at
    // once cannot write back each other's old values.
    const QString lockPath = m_filePath + QStringLiteral(".lock");
    // Something other than a file where the lock goes (a folder) can never
    // be taken or cleared: waiting for it would only hold the window up.
    if (const QFileInfo lockInfo(lockPath); lockInfo.exists() && !lockInfo.isFile()) {
        return false;
    }
    QLockFile lock(lockPath);
    if (!takeLock(lock, lockPath)) {
        return false;
    }
    // A file that is there but cannot be read is not replaced: its other
    // entries would be lost with it.
    const std::optional<QByteArray> current = currentContents(m_filePath);
    if (!current) {
        return false;
    }
    const std::optional<QByteArray> updated = settings_file::withValues(*current, assignments);
    if (!updated || updated->size() > kMaxFileSize) {
        return false;
    }
    if (*updated == *current) {
        return true;
    }
    return replaceFile(m_filePath, *updated);
}

bool SettingsStore::saveMethod(DiscountMethod method)
{
    return save(QString::fromUtf16(sv::kMethodKey), sv::encodeMethod(method));
}

bool SettingsStore::saveRounding(RoundingRule rule)
{
    return save(QString::fromUtf16(sv::kRoundingKey), sv::encodeRounding(rule));
}

bool SettingsStore::savePosition(qint32 topTwips, qint32 leftTwips)
{
    const Assignment position[] = {
        {QString::fromUtf16(sv::kTopKey), sv::encodePosition(topTwips)},
        {QString::fromUtf16(sv::kLeftKey), sv::encodePosition(leftTwips)},
    };
    return save(position);
}

QString SettingsStore::filePath() const
{
    return m_filePath;
}

} // namespace velkor
