#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Files written for the person, and the program's own folders, handled so that a kill, a crash
// or a link planted in a folder can neither cut a file nor reach outside the folder.
namespace platform {

// What became of a whole-file write.
struct FileWrite
{
    bool written = false;
    bool existed = false;  // with Existing::Keep: a file was at the name already (nothing written)
    QString error;  // why it was not written, for a message; empty when written or existed
};

enum class Existing { Replace, Keep };

// Writes data to path whole: into a hidden temporary file in the same folder (".<name>.<pid>-
// <random>.part"), synced to disk, then renamed to path and the folder synced. A kill at any
// moment leaves either what was at path before or the whole new file, never a part of it.
// Replace: what is at path is replaced (a link itself, never the file it points at; an existing
// file's permissions are kept). Keep: nothing at path is touched, and existed says so, which
// makes a name taken by two writers at once safe. Temporary files that a killed writer left in
// the folder are removed first.
FileWrite writeWholeFile(const QString& path, const QByteArray& data, Existing existing);

// Removes the temporary files of writeWholeFile() in folder whose writing process is gone.
void removeAbandonedTemporaries(const QString& folder);

// Called while writeWholeFile() writes: with the temporary file's path and the bytes in it so far
// after each part (4 MiB), and with -1 once the whole file is synced, just before the rename.
// Tests stop and kill the process there; empty in the program.
void setWholeFileWriteHook(std::function<void(const QString& temporary, qint64 written)> hook);

// Whether folder is one this user's private files can go to: a real folder (not a link), owned by
// this user, open to nobody else. Examines only; false with the reason otherwise.
bool isPrivateFolder(const QString& folder, QString* reason = nullptr);

// Whether folder can be trusted with this user's private files: a real folder (not a link), owned
// by this user, open to nobody else. It is made (mode 0700, its parent must exist) when missing;
// with replaceLink, a link in its place is removed first and the folder made. False, with the
// reason, otherwise: a folder of another user, or one others may enter, is never used or changed.
bool ensurePrivateFolder(const QString& folder, bool replaceLink, QString* reason = nullptr);

// True when path lies inside root (below it, not root itself), by their absolute, cleaned spelling.
bool isBelow(const QString& root, const QString& path);

// True when, from root down to path, no entry below root is a link (root itself may be one: a
// person may keep the whole documents folder elsewhere). Entries that do not exist yet pass; a
// path outside root does not.
bool noLinkBelow(const QString& root, const QString& path);

// A regular file's bytes, read only when it has at most maxBytes: the size is examined on the
// opened file before anything is read, so a huge or sparse file costs no memory. With noFollow, a
// link at path is refused rather than read through. Nothing, with the reason, otherwise.
std::optional<QByteArray> readBoundedFile(const QString& path, qint64 maxBytes, bool noFollow, QString* reason);

}  // namespace platform
