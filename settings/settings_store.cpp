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
#include <fcntl.h>
#include <io.h>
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

// Opens path for reading into file, without blocking, and checks that it is a
// regular file once open, since the path may change between a check and the
// open. The lock file is created when missing and never opened through a link.
// Returns the descriptor file now owns, or -1.
#ifdef Q_OS_WIN
// No FIFO or device sits at a path in the user's profile, and a folder does
// not open as a file. Sharing everything lets a second instance open the lock
// file too (and wait in LockFileEx), and lets a save rename over a file read.
int openRegularFile(QFile &file, const QString &path, bool isLock)
{
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                    GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    isLock ? OPEN_ALWAYS : OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | (isLock ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    const DWORD notAFile = FILE_ATTRIBUTE_DIRECTORY | (isLock ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
    const int fd = GetFileInformationByHandle(handle, &info) && !(info.dwFileAttributes & notAFile)
                       ? _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY)
                       : -1;
    if (fd == -1) {
        CloseHandle(handle);
    } else if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        return -1;
    }
    return fd;
}

LockTry tryLock(int fd)
{
    OVERLAPPED start = {};
    if (LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)),
                   LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
        return LockTry::Taken;
    }
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION                                     ? LockTry::Busy
           : error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ? LockTry::NotKept
                                                                             : LockTry::Refused;
}
#else
// A FIFO or a device can stand at any path, and open() on a FIFO waits for a
// writer for ever, deaf to the signals that would close the window.
int openRegularFile(QFile &file, const QString &path, bool isLock)
{
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          isLock ? flags | O_CREAT | O_NOFOLLOW : flags, 0600);
    struct stat status = {};
    if (fd != -1 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
                     !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

LockTry tryLock(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return LockTry::Taken;
    }
    // ENOLCK: an NFS mount without a lock daemon, for one.
    return errno == EWOULDBLOCK || errno == EINTR                   ? LockTry::Busy
           : errno == ENOLCK || errno == ENOSYS || errno == ENOTSUP ? LockTry::NotKept
                                                                    : LockTry::Refused;
}
#endif

// What makes a save's read-modify-write one step, so that two processes
// saving at once cannot write back each other's old values: a lock the kernel
// keeps on "<file>.lock", held while lockFile is open and dropped when its
// holder ends, by a kill too, so nothing is ever left to clear. Where the file
// system keeps no locks, saves go ahead without: each replaces the whole file,
// so it stays whole anyway. Anything but a regular file at the lock path fails
// the save at once.
bool lockForSaving(QFile &lockFile, const QString &path)
{
    const int fd = openRegularFile(lockFile, path, true);
    const QDeadlineTimer deadline(kLockWait);
    for (auto pause = 1ms; fd != -1; pause = std::min(pause * 2, 20ms)) {
        const LockTry result = tryLock(fd);
        if (result != LockTry::Busy || deadline.hasExpired()) {
            return result == LockTry::Taken || result == LockTry::NotKept;
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        QThread::msleep(static_cast<unsigned long>(std::min(pause, left).count()));
    }
    return false;
}

// The file as it is on disk now: empty when there is none, nothing when
// something is there that cannot be read (a folder, a FIFO, a device, a file
// over the size cap or without read permission, UTF-16 that does not convert).
std::optional<QByteArray> currentContents(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        // A dangling symbolic link is something there too: saving would
        // replace the link.
        return info.isSymLink() ? std::nullopt : std::optional(QByteArray());
    }
    QFile file;
    if (!info.isFile() || openRegularFile(file, path, false) == -1) {
        return std::nullopt;
    }
    QByteArray contents = file.read(kMaxFileSize + 1);
    if (contents.size() > kMaxFileSize || file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return settings_file::asUtf8(std::move(contents));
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
        // open without delete sharing (a virus scanner, a search indexer),
        // for moments only: tried for a while.
        if (file.error() == QFileDevice::RenameError && attempt < 50) {
            QThread::msleep(20);
            continue;
        }
#endif
        return false;
    }
}

} // namespace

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
    std::array<QStringView, std::size(sv::kKeys)> names;
    std::ranges::transform(sv::kKeys, names.begin(), &sv::Key::name);
    const std::vector<sv::StoredValue> values = settings_file::valuesOf(*contents, names);
    SettingsSnapshot snapshot;
    for (std::size_t k = 0; k < names.size(); ++k) {
        snapshot.*sv::kKeys[k].value = values[k];
    }
    return snapshot;
}

bool SettingsStore::save(std::span<const Assignment> assignments)
{
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath())) {
        return false;
    }
    QFile lock;
    // A file that is there but cannot be read is not replaced: its other
    // entries would be lost with it.
    const std::optional<QByteArray> current =
        lockForSaving(lock, m_filePath + QStringLiteral(".lock")) ? currentContents(m_filePath)
                                                                  : std::nullopt;
    const std::optional<QByteArray> updated =
        current ? settings_file::withValues(*current, assignments) : std::nullopt;
    if (!updated || updated->size() > kMaxFileSize) {
        return false;
    }
    return *updated == *current || replaceFile(m_filePath, *updated);
}

bool SettingsStore::saveMethod(DiscountMethod method)
{
    const Assignment entry{sv::kMethod.key.name.toString(), sv::encode(sv::kMethod, method)};
    return save({&entry, 1});
}

bool SettingsStore::saveRounding(RoundingRule rule)
{
    const Assignment entry{sv::kRounding.key.name.toString(), sv::encode(sv::kRounding, rule)};
    return save({&entry, 1});
}

// Plain digits, which read back the same in every locale.
bool SettingsStore::savePosition(qint32 topTwips, qint32 leftTwips)
{
    const Assignment position[] = {
        {sv::kTop.name.toString(), QString::number(topTwips)},
        {sv::kLeft.name.toString(), QString::number(leftTwips)},
    };
    return save(position);
}

} // namespace velkor
