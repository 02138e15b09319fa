#pragma once

// Putting files in place, as a step does it, on Linux and on Windows: a new file written and
// synced beside its target with the target's permissions and owner, a file moved aside, a new
// file put in by a rename that refuses to replace a file that appeared meanwhile, and the
// digest that tells whether a file is still the one read.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

/// What a file held when it was read or is to hold: its size and a digest of its bytes.
struct FileDigest
{
    qint64 size = 0;
    QByteArray hash; ///< FastDigest's 16 bytes
    bool operator==(const FileDigest &) const = default;
};

/// The digest of some bytes.
FileDigest digestOf(QByteArrayView bytes);
/// The digest of the file at `path`, read piece by piece; none when nothing is there. Throws
/// TarnError "Cannot open file ..." when it cannot be read.
std::optional<FileDigest> digestOfFile(const QString &path);

/// Writes `bytes` into a new file at `path` (one left there is replaced), every byte checked
/// and synced to the disk. With a `model`, the new file takes the model's permissions and,
/// where the program may give it, its owner. Throws TarnError "Cannot create file ..." with the
/// system's reason (a full disk: "No space left on device").
void writeNewFile(const QString &path, QByteArrayView bytes, const QString &model);
/// Renames `from` to `to`, replacing whatever is there. Throws TarnError on failure.
void replaceFile(const QString &from, const QString &to);
/// Moves the file at `path` aside to `aside` (replacing a file left there); false when nothing
/// is at `path`. Throws TarnError when it is there but cannot be moved (on Windows: another
/// program holds it open without sharing, after a few tries).
bool moveAside(const QString &path, const QString &aside);
/// Renames `from` to `to` unless something stands at `to`: then nothing moves and the answer
/// is false. Throws TarnError on any other failure.
bool putInUnlessTaken(const QString &from, const QString &to);
/// Syncs the folder holding `path`, so that names just given in it survive a power cut.
void syncFolderOf(const QString &path);
/// The system's words for a file the program may not write («Permission denied»).
QString permissionDeniedReason();
