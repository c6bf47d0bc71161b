#include "settings_store.h"

#include "settings_values.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <chrono>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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

// A save holds the lock for a few milliseconds; another waits this long at most.
constexpr std::chrono::milliseconds kLockWait = 2000ms;

enum class LockTry { Taken, Busy, Refused, NotKept };

// The platform-specific part: files are opened without blocking, and checked
// to be regular files once open, since the path may change between a check
// and the open. On POSIX systems a FIFO or a device can stand at any path, and
// open() on a FIFO waits for a writer for ever, deaf to the signals that would
// close the window. On Windows no such thing sits at a path in the user's
// profile, and a folder does not open as a file.
#ifdef Q_OS_WIN
using Handle = HANDLE;
const Handle kNoHandle = INVALID_HANDLE_VALUE;

// Opened as itself, never through a link; sharing everything, so that a second
// instance opens it too and waits in LockFileEx.
Handle openLockFile(const QString &path)
{
    const Handle handle =
        CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                    GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};
    const DWORD notAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (handle != kNoHandle &&
        (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & notAFile))) {
        CloseHandle(handle);
        return kNoHandle;
    }
    return handle;
}

LockTry tryLock(Handle handle)
{
    OVERLAPPED start = {};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
        return LockTry::Taken;
    }
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION                                     ? LockTry::Busy
           : error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ? LockTry::NotKept
                                                                             : LockTry::Refused;
}

void closeHandle(Handle handle)
{
    CloseHandle(handle);
}

bool openForReading(QFile &file, const QString &path)
{
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}
#else
using Handle = int;
constexpr Handle kNoHandle = -1;

Handle openRegularFile(const QString &path, int flags)
{
    const Handle fd = ::open(QFile::encodeName(path).constData(),
                             flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    struct stat status = {};
    if (fd != kNoHandle && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(fd);
        return kNoHandle;
    }
    return fd;
}

// Opened as itself, never through a link. Reading is enough for flock().
Handle openLockFile(const QString &path)
{
    return openRegularFile(path, O_RDONLY | O_CREAT | O_NOFOLLOW);
}

LockTry tryLock(Handle fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return LockTry::Taken;
    }
    // ENOLCK: an NFS mount without a lock daemon, for one.
    return errno == EWOULDBLOCK || errno == EINTR                   ? LockTry::Busy
           : errno == ENOLCK || errno == ENOSYS || errno == ENOTSUP ? LockTry::NotKept
                                                                    : LockTry::Refused;
}

void closeHandle(Handle fd)
{
    ::close(fd);
}

bool openForReading(QFile &file, const QString &path)
{
    const Handle fd = openRegularFile(path, O_RDONLY);
    if (fd != kNoHandle && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return fd != kNoHandle;
}
#endif

// The whole of a regular file of at most maxSize bytes; nothing for anything
// else or when it cannot be read.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxSize)
{
    QFile file;
    if (!openForReading(file, path)) {
        return std::nullopt;
    }
    QByteArray contents = file.read(maxSize + 1);
    if (contents.size() > maxSize || file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return contents;
}

// What makes a save's read-modify-write one step, so that two processes
// saving at once cannot write back each other's old values: a lock the kernel
// keeps on "<file>.lock", dropped when its holder ends, by a kill too, so
// nothing is ever left to clear. Where the file system keeps no locks, saves
// go ahead without: each replaces the whole file, so it stays whole anyway.
// Anything but a regular file at the lock path fails the save at once.
class SaveLock
{
public:
    explicit SaveLock(const QString &path) : m_handle(openLockFile(path))
    {
        const QDeadlineTimer deadline(kLockWait);
        for (auto pause = 1ms; m_handle != kNoHandle; pause = std::min(pause * 2, 20ms)) {
            const LockTry result = tryLock(m_handle);
            if (result != LockTry::Busy || deadline.hasExpired()) {
                m_isSaveAllowed = result == LockTry::Taken || result == LockTry::NotKept;
                return;
            }
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
            QThread::msleep(static_cast<unsigned long>(std::min(pause, left).count()));
        }
    }
    ~SaveLock()
    {
        if (m_handle != kNoHandle) {
            closeHandle(m_handle); // and with it the lock
        }
    }
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;

    bool isSaveAllowed() const { return m_isSaveAllowed; }

private:
    Handle m_handle;
    bool m_isSaveAllowed = false;
};

// The file as it is on disk now: empty when there is none, nothing when
// something is there that cannot be read (a folder, a FIFO, a device, a file
// over the size cap or without read permission, UTF-16 that does not convert).
std::optional<QByteArray> currentContents(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        // A dangling symbolic link is something there too: saving would
        // replace the link.
        return info.isSymLink() ? std::nullopt : std::optional<QByteArray>(QByteArray());
    }
    std::optional<QByteArray> contents =
        info.isFile() ? readRegularFile(path, kMaxFileSize) : std::nullopt;
    return contents ? settings_file::asUtf8(*std::move(contents)) : std::nullopt;
}

// Writes contents in place of the file, all or nothing: a temporary file in
// the same folder, renamed over the old one only when every byte is written.
// QSaveFile::commit() would rename even after a buffered write failed (a full
// disk reports only at the final flush), so the file is written unbuffered,
// every write is checked, and any failure cancels.
bool replaceFile(const QString &path, const QByteArray &contents)
{
    for (int attempt = 0;; ++attempt) {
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
#ifdef Q_OS_WIN
        // Windows refuses to rename over a file that another handle holds
        // open without delete sharing (a second instance reading it, a virus
        // scanner, a search indexer), for moments only: tried for a while.
        if (file.error() == QFileDevice::RenameError && attempt < 50) {
            QThread::msleep(20);
            continue;
        }
#endif
        return false;
    }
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
    const SaveLock lock(m_filePath + QStringLiteral(".lock"));
    // A file that is there but cannot be read is not replaced: its other
    // entries would be lost with it.
    const std::optional<QByteArray> current =
        lock.isSaveAllowed() ? currentContents(m_filePath) : std::nullopt;
    const std::optional<QByteArray> updated =
        current ? settings_file::withValues(*current, assignments) : std::nullopt;
    if (!updated || updated->size() > kMaxFileSize) {
        return false;
    }
    return *updated == *current || replaceFile(m_filePath, *updated);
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
