/*
 * Writes files whole through a hidden temporary in the target folder that is synced and then
 * renamed into place, and checks or makes private folders, link-free paths and size-bounded reads.
 * writeWholeFile first clears temporaries left by dead writers, whose pid it reads from the
 * temporary's name. It then writes in 4 MiB parts through writeAll, renames with rename or
 * renameKeeping, and syncs the folder. A single process-wide hook, set by setWholeFileWriteHook,
 * sees each write. The folder and path checks use lstat, so a link is seen as a link and not
 * followed.
 */
#include "core/platform/SafeFiles.h"

#include "core/platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A function-local static holds the hook. It stays empty until setWholeFileWriteHook fills it, and
// from then on every write in the process calls it.
std::function<void(const QString&, qint64)>& writeHook()
{
    static std::function<void(const QString&, qint64)> hook;
    return hook;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A renamed file survives a power cut only once its folder is on disk as well.
void syncFolder(const QString& folder)
{
    // O_DIRECTORY makes the open fail on anything but a folder. A failed open or fsync is ignored,
    // so the write still counts as done.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool writeAll(int fd, const QByteArray& data, const QString& temporary)
{
    // One part is 4 << 20 = 4194304 bytes. When each write call takes a whole part, a 10 MiB file
    // reports 4, 8 and then 10 MiB to the hook.
    constexpr qint64 kPart = qint64(4) << 20;
    qint64 written = 0;
    while (written < data.size()) {
        const qint64 part = std::min(kPart, data.size() - written);
        const ssize_t n = ::write(fd, data.constData() + written, size_t(part));
        // A signal that arrives before any byte is written gives EINTR, and the same part is tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes also counts as a failure, so the loop cannot spin. The caller
        // falls back to EIO when errno is zero.
        if (n <= 0)
            return false;
        written += n;
        if (writeHook())
            writeHook()(temporary, written);
    }
    return true;
}

// Renames without replacing: EEXIST when a file is at the name. Folders whose file system cannot
// rename that way get the same from a hard link and an unlink.
int renameKeeping(const QByteArray& from, const QByteArray& to)
{
    // With RENAME_NOREPLACE, the check that the name is free and the rename happen in one step; a
    // taken name gives EEXIST.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS mean the flag or the call is unsupported here. Any other error, EEXIST
    // included, goes back to the caller as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // link also fails with EEXIST when the name is taken, so the check stays atomic. The unlink
    // then leaves the file under the new name only, and its result is not checked.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

}  // namespace

void setWholeFileWriteHook(std::function<void(const QString&, qint64)> hook)
{
    writeHook() = std::move(hook);
}

void removeAbandonedTemporaries(const QString& folder)
{
    // Group 1 captures the pid in ".<name>.<pid>-<hex>.part". A name that only ends in .part
    // without this shape is left alone.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.([0-9]+)-[0-9a-f]+\\.part$"));
    const QDir dir(folder);
    // QDir::Hidden is needed because every temporary name starts with a dot.
    for (const QString& name : dir.entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        // A pid too large to parse becomes 0, which keeps the file. kill with signal 0 only probes
        // the process, and only ESRCH removes the file, so EPERM from another user's live process
        // keeps it.
        const qint64 pid = match.captured(1).toLongLong();
        // Only a writer that is gone: a live one (this process, or a save in another) is under way.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        // A failed unlink, for example after another cleaner removed the file first, is ignored.
        if (::unlink(QFile::encodeName(dir.filePath(name)).constData()) == 0)
            qCInfo(lcPlatform) << "removed the temporary file of an interrupted save:" << dir.filePath(name);
    }
}

FileWrite writeWholeFile(const QString& path, const QByteArray& data, Existing existing)
{
    FileWrite result;
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // A path such as "dir/" has an empty file name, so there is nothing to write to.
    if (info.fileName().isEmpty()) {
        result.error = QStringLiteral("no file name");
        return result;
    }
    removeAbandonedTemporaries(folder);
    // The name's start only: with what is added it must stay within the file system's 255 bytes.
    const QString temporary = QDir(folder).filePath(QStringLiteral(".%1.%2-%3.part")
                                                        .arg(info.fileName().left(120))
                                                        .arg(::getpid())
                                                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    // For "IMG_1.jpg", pid 4242 and random 0x1a2b, the temporary is
    // ".IMG_1.jpg.4242-00001a2b.part", which matches the pattern in removeAbandonedTemporaries.
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    const QByteArray nativePath = QFile::encodeName(info.absoluteFilePath());
    // O_EXCL fails if the temporary name already exists, and O_NOFOLLOW refuses a link planted
    // there. The umask reduces mode 0666.
    const int fd = ::open(nativeTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        result.error = errnoText(errno);
        return result;
    }
    // Used for write and fsync failures: it closes the descriptor, removes the temporary and
    // returns the message.
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(nativeTemporary.constData());
        result.error = errnoText(error);
        return result;
    };
    struct stat previous {};
    // Only with Replace and a regular file at path do its permission bits (07777 keeps setuid,
    // setgid and sticky) go onto the temporary, so the renamed file keeps them. A missing file or
    // a link leaves the mode from the umask.
    if (existing == Existing::Replace && ::lstat(nativePath.constData(), &previous) == 0 && S_ISREG(previous.st_mode))
        ::fchmod(fd, previous.st_mode & 07777);
    // The data is synced before the rename, so the name never points at a file whose data is not
    // yet on disk.
    if (!writeAll(fd, data, temporary) || ::fsync(fd) != 0)
        return fail(errno ? errno : EIO);
    // close can report a write error that was deferred, so it is checked too. The descriptor is
    // not closed a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(nativeTemporary.constData());
        result.error = errnoText(error);
        return result;
    }
    if (writeHook())
        writeHook()(temporary, -1);

    // With Replace, rename atomically replaces whatever entry is at path, a link itself rather
    // than its target.
    const int renamed = existing == Existing::Replace
        ? (::rename(nativeTemporary.constData(), nativePath.constData()) == 0 ? 0 : errno)
        : renameKeeping(nativeTemporary, nativePath);
    if (renamed != 0) {
        ::unlink(nativeTemporary.constData());
        // Under Keep, EEXIST is not an error: existed is set and error stays empty.
        if (renamed == EEXIST && existing == Existing::Keep)
            result.existed = true;
        else
            result.error = errnoText(renamed);
        return result;
    }
    // The folder is synced only after a successful rename, so the new name lasts once the function
    // returns.
    syncFolder(folder);
    result.written = true;
    return result;
}

namespace {

// Why folder is no private folder of this user's; empty when it is one. openToOthers: set when
// that is the only fault.
QString privateFolderFault(const QByteArray& native, bool* openToOthers = nullptr)
{
    struct stat info {};
    // lstat reports a link as a link instead of judging the folder it points at.
    if (::lstat(native.constData(), &info) != 0)
        return errnoText(errno);
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("is a link");
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("is not a folder");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("belongs to another user (%1)").arg(info.st_uid);
    // 077 covers the group and other bits. A folder with mode 0755 fails with "mode 755", printed
    // in octal.
    if ((info.st_mode & 077) != 0) {
        if (openToOthers)
            *openToOthers = true;
        return QStringLiteral("is open to other users (mode %1)").arg(info.st_mode & 0777, 3, 8, QLatin1Char('0'));
    }
    return {};
}

}  // namespace

bool isPrivateFolder(const QString& folder, QString* reason)
{
    // An empty path is refused before lstat. The reason starts with the folder's name.
    const QString fault = folder.isEmpty() ? QStringLiteral("is not a folder") : privateFolderFault(QFile::encodeName(folder));
    if (!fault.isEmpty() && reason)
        *reason = QStringLiteral("%1 %2").arg(folder, fault);
    return fault.isEmpty();
}

bool ensurePrivateFolder(const QString& folder, bool replaceLink, QString* reason)
{
    const auto refuse = [&](const QString& why) {
        if (reason)
            *reason = QStringLiteral("%1 %2").arg(folder, why);
        return false;
    };
    if (folder.isEmpty())
        return refuse(QStringLiteral("is not a folder"));
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    // If lstat fails because nothing is there, the code goes on to mkdir.
    if (::lstat(native.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (!replaceLink)
            return refuse(QStringLiteral("is a link"));
        qCWarning(lcPlatform) << "a link stood in place of the folder" << folder << "; it is replaced by a folder";
        if (::unlink(native.constData()) != 0)
            return refuse(QStringLiteral("is a link that cannot be removed: %1").arg(errnoText(errno)));
    }
    // EEXIST is accepted here, and the checks below decide whether the existing entry is usable.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(QStringLiteral("cannot be made: %1").arg(errnoText(errno)));
    bool openToOthers = false;
    // chmod is tried only when the mode is the only fault, and the folder is then checked again. A
    // folder of another user is never changed.
    QString fault = privateFolderFault(native, &openToOthers);
    // Ours but open to others (made by hand, or by an older version): closed now.
    if (openToOthers && ::chmod(native.constData(), 0700) == 0)
        fault = privateFolderFault(native);
    return fault.isEmpty() || refuse(fault);
}

bool isBelow(const QString& root, const QString& path)
{
    const QString top = QDir::cleanPath(QDir(root).absolutePath());
    const QString target = QDir::cleanPath(QDir(root).absoluteFilePath(path));
    // Cleaning removes "..", so root "/a" with path "b/../../c" gives "/c", which is not below.
    // The trailing '/' keeps "/ab" from counting as below "/a".
    return target != top && target.startsWith(top.endsWith(QLatin1Char('/')) ? top : top + QLatin1Char('/'));
}

bool noLinkBelow(const QString& root, const QString& path)
{
    const QString top = QDir::cleanPath(QDir(root).absolutePath());
    const QString target = QDir::cleanPath(QDir(root).absoluteFilePath(path));
    if (target == top)
        return true;
    const QString prefix = top.endsWith(QLatin1Char('/')) ? top : top + QLatin1Char('/');
    if (!target.startsWith(prefix))
        return false;
    // Each prefix is checked from root downward. Root "/d" with path "x/y" runs lstat on "/d/x"
    // and then on "/d/x/y".
    QString current = top;
    for (const QString& part : target.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // When top is "/", no separator is added, which avoids "//x".
        current = current == QLatin1String("/") ? current + part : current + QLatin1Char('/') + part;
        struct stat info {};
        // A missing entry ends the walk with true, since nothing below it can exist. Any other
        // lstat error gives false.
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0)
            return errno == ENOENT;
        if (S_ISLNK(info.st_mode))
            return false;
    }
    return true;
}

std::optional<QByteArray> readBoundedFile(const QString& path, qint64 maxBytes, bool noFollow, QString* reason)
{
    const auto refuse = [&](const QString& why) -> std::optional<QByteArray> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // Non-blocking, so that a pipe put in a file's place cannot hold the open for good.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        const int error = errno;
        // With O_NOFOLLOW, a link as the last part of the path makes open fail with ELOOP.
        return refuse(noFollow && error == ELOOP ? QStringLiteral("it is a link, which is not followed here")
                                                 : errnoText(error));
    }
    struct stat info {};
    // fstat on the open descriptor checks the same file that is then read, not whatever is at the
    // name afterwards.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("it is not a regular file"));
    }
    // A maxBytes of 0 accepts only empty files. The message uses decimal megabytes and integer
    // division, so 5500000 bytes shows as 5.
    if (info.st_size > maxBytes) {
        ::close(fd);
        return refuse(QStringLiteral("it has %1 MB, more than the %2 MB allowed")
                          .arg(info.st_size / 1'000'000)
                          .arg(maxBytes / 1'000'000));
    }
    // The buffer is sized from fstat, and the loop reads no more than that, so a file that grows
    // meanwhile is cut at that size.
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return refuse(errnoText(error));
        }
        if (n == 0)
            break;  // shrunk meanwhile: what is there
        done += n;
    }
    ::close(fd);
    // If the file shrank, only the bytes actually read are kept.
    bytes.truncate(qsizetype(done));
    return bytes;
}

}  // namespace platform
