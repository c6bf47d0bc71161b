#include "settings_store.h"

#include "settings_values.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <mutex>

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
// Held: this save alone may replace the file now. Unkept: the file system
// keeps no locks, and the save goes ahead without.
enum class SaveLock { Held, Unkept, Failed };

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

// Whether the file open at fd is still the one at path: volume and file index
// of the descriptor against those of a fresh open of the path.
bool isAtPath(int fd, const QString &path)
{
    const HANDLE atPath =
        CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), 0,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (atPath == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION held = {};
    BY_HANDLE_FILE_INFORMATION found = {};
    const bool isSame =
        GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &held) &&
        GetFileInformationByHandle(atPath, &found) &&
        held.dwVolumeSerialNumber == found.dwVolumeSerialNumber &&
        held.nFileIndexHigh == found.nFileIndexHigh && held.nFileIndexLow == found.nFileIndexLow;
    CloseHandle(atPath);
    return isSame;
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

// Whether the file open at fd is still the one at path (not followed).
bool isAtPath(int fd, const QString &path)
{
    struct stat held = {};
    struct stat found = {};
    return ::fstat(fd, &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &found) == 0 &&
           held.st_dev == found.st_dev && held.st_ino == found.st_ino;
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
//
// Earlier versions, which may still run beside this one during an upgrade,
// take an unlocked lock file for a stale one of their own and delete it. A
// save waiting on that file would then lock a file no other save will ever
// open again, so once locked the file is checked to be the one at the path,
// and if it is not, the save opens and locks the one there now.
SaveLock lockForSaving(QFile &lockFile, const QString &path, QString &reason)
{
    const QDeadlineTimer deadline(kLockWait);
    bool wasMoved = false;
    for (auto pause = 1ms;; pause = std::min(pause * 2, 20ms)) {
        if (!lockFile.isOpen() && openRegularFile(lockFile, path, true) == -1) {
            // Where an earlier version has just deleted the file, Windows
            // keeps its name a moment longer.
            if (!wasMoved || deadline.hasExpired()) {
                reason = QStringLiteral("its lock file %1 cannot be opened as a file").arg(path);
                return SaveLock::Failed;
            }
        } else if (const LockTry result = tryLock(lockFile.handle()); result == LockTry::Taken) {
            if (isAtPath(lockFile.handle(), path)) {
                return SaveLock::Held;
            }
            lockFile.close();
            wasMoved = true;
            if (!deadline.hasExpired()) {
                continue;
            }
        } else if (result == LockTry::NotKept) {
            return SaveLock::Unkept;
        } else if (result == LockTry::Refused) {
            reason = QStringLiteral("its lock file %1 cannot be locked").arg(path);
            return SaveLock::Failed;
        }
        if (deadline.hasExpired()) {
            reason = QStringLiteral("another save held its lock for more than %1 s")
                         .arg(kLockWait.count() / 1000.0);
            return SaveLock::Failed;
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        QThread::msleep(static_cast<unsigned long>(std::min(pause, left).count()));
    }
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

// The file a save replaces: the target of a symbolic link at path, as
// QSaveFile finds it, so that a linked settings file stays linked.
QString targetOf(const QString &path)
{
    QFileInfo info(path);
    int depth = 128;
    while (--depth > 0 && info.isSymLink()) {
        info.setFile(info.symLinkTarget());
    }
    return depth > 0 ? info.filePath() : path;
}

// The temporary name a save writes only while it holds the lock, beside the
// file it replaces. One save at a time uses it, so a save killed half-way
// leaves nothing but this file, which the next save removes before writing.
QString temporaryPathOf(const QString &target)
{
    return target + QStringLiteral(".saving");
}

// Whether what stands at the temporary path is a regular file this user
// owns, left by a save that did not finish (nothing else is ever removed).
bool isLeftoverOfOurs(const QFileInfo &info)
{
#ifdef Q_OS_WIN
    return info.isFile() && !info.isSymLink();
#else
    return info.isFile() && !info.isSymLink() && info.ownerId() == ::geteuid();
#endif
}

bool syncToDisk(const QFile &file)
{
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())));
#else
    // The data and what is needed to read it back, as QSaveFile does.
    return ::fdatasync(file.handle()) == 0;
#endif
}

// Renames from over to in one step, the old file replaced.
bool renameOver(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    // Windows refuses to rename over a file that another handle holds open
    // without delete sharing (a virus scanner, a search indexer), for
    // moments only: tried for a while.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                        reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt >= 50) {
            return false;
        }
        QThread::msleep(20);
    }
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

// Writes contents in place of the file, all or nothing: a temporary file in
// the same folder, renamed over the old one only when every byte is written
// and on disk. Unbuffered, every write checked (a full disk may report only
// at the last one), and the temporary file removed on any failure. Gives
// nothing when the temporary path holds something not ours to replace.
std::optional<bool> replaceUnderLock(const QString &path, const QByteArray &contents,
                                     QString &reason)
{
    const QString target = targetOf(path);
    const QFileInfo existing(target);
    if (existing.exists() && !existing.isWritable()) {
        reason = QStringLiteral("the file is not writable");
        return false;
    }
    const QString temporary = temporaryPathOf(target);
    if (const QFileInfo leftover(temporary); leftover.exists() || leftover.isSymLink()) {
        if (!isLeftoverOfOurs(leftover) || !QFile::remove(temporary)) {
            return std::nullopt;
        }
    }
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        reason = file.errorString();
        return false;
    }
    if (existing.exists()) {
        file.setPermissions(existing.permissions());
    }
    const bool isWritten = file.write(contents) == contents.size() && file.flush() &&
                           file.error() == QFileDevice::NoError && syncToDisk(file);
    if (!isWritten) {
        reason = file.errorString();
    }
    file.close();
    if (isWritten && renameOver(temporary, target)) {
        return true;
    }
    if (isWritten) {
        reason = QStringLiteral("the new file could not take the old one's place");
    }
    file.remove();
    return false;
}

// The same through QSaveFile, whose temporary name is new at every save: where
// no lock keeps saves apart, a fixed name would let two saves write into one
// file. QSaveFile::commit() would rename even after a buffered write failed,
// so the file is written unbuffered, every write is checked, and any failure
// cancels.
bool replaceUnlocked(const QString &path, const QByteArray &contents, QString &reason)
{
    for (int attempt = 0;; ++attempt) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            reason = file.errorString();
            return false;
        }
        if (file.write(contents) != contents.size() || !file.flush() ||
            file.error() != QFileDevice::NoError) {
            reason = file.errorString();
            file.cancelWriting();
            return false;
        }
        if (file.commit()) {
            return true;
        }
#ifdef Q_OS_WIN
        if (file.error() == QFileDevice::RenameError && attempt < 50) {
            QThread::msleep(20);
            continue;
        }
#endif
        reason = file.errorString();
        return false;
    }
}

// A save that cannot be written says so on standard error, in one line, once
// per cause and file in a run: a user or an administrator can then find out
// why the window keeps forgetting its place, and a save repeated at every
// click does not fill a log. Never a box: closing is never held up.
void reportUnsaved(std::span<const SettingsStore::Assignment> assignments, const QString &path,
                   const QString &reason)
{
    static std::mutex mutex;
    static QSet<QString> reported;
    const std::lock_guard lock(mutex);
    const QString cause = path + u'\n' + reason;
    if (reported.contains(cause)) {
        return;
    }
    reported.insert(cause);
    QStringList what;
    for (const auto &[key, text] : assignments) {
        what += key + u'=' + text;
    }
    const QByteArray line =
        QStringLiteral("velkor: settings not saved (%1) to %2: %3\n")
            .arg(what.join(QStringLiteral(", ")), QDir::toNativeSeparators(path), reason)
            .toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

// save() but for the line on standard error; reason says why it failed.
bool saveAssignments(const QString &path, std::span<const SettingsStore::Assignment> assignments,
                     QString &reason)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        reason = QStringLiteral("its folder cannot be made");
        return false;
    }
    QFile lock;
    const SaveLock locked = lockForSaving(lock, path + QStringLiteral(".lock"), reason);
    if (locked == SaveLock::Failed) {
        return false;
    }
    // A file that is there but cannot be read is not replaced: its other
    // entries would be lost with it.
    const std::optional<QByteArray> current = currentContents(path);
    if (!current) {
        reason = QStringLiteral("what is there is no settings file that can be read");
        return false;
    }
    const std::optional<QByteArray> updated = settings_file::withValues(*current, assignments);
    if (!updated) {
        reason = QStringLiteral("the file cannot hold that text as it is");
        return false;
    }
    if (updated->size() > kMaxFileSize) {
        reason = QStringLiteral("the file would grow beyond %1 bytes").arg(kMaxFileSize);
        return false;
    }
    if (*updated == *current) {
        return true;
    }
    if (locked == SaveLock::Held) {
        if (const std::optional<bool> isReplaced = replaceUnderLock(path, *updated, reason)) {
            return *isReplaced;
        }
    }
    return replaceUnlocked(path, *updated, reason);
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
    QString reason;
    const bool isSaved = saveAssignments(m_filePath, assignments, reason);
    if (!isSaved) {
        reportUnsaved(assignments, m_filePath, reason);
    }
    return isSaved;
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
