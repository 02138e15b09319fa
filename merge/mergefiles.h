#pragma once

// The files of a merge of bases: the staff base merged into (read, backed up, written once and
// checked against the file as read), the other base, the stored copy of the other base as it
// was last merged with the records the player declined, the backups, and taking a merge back.
//
// In the working folder the program keeps:
//   «merge/<other file's name>»            the other base as it was merged last, byte for byte
//   «merge/<other file's name>.declined.txt» the records declined at its merges
//   «backups/<name>-<mark>.<yyyyMMdd-HHmmss>.hjt» the staff base before each merge, byte
//                                           for byte, the last ten of each base kept; the
//                                           name is the file's without its extension
//                                           («staff»), the mark tells its folder apart
//                                           («staff-3fa2c1d0»), and a second backup within
//                                           one second is «…-2.hjt»

#include "filestep/filestep.h"
#include "merge/basemerge.h"
#include "text/stoptoken.h"
#include "text/textfile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

inline constexpr QStringView mergeFolderName = u"merge";
inline constexpr QStringView backupFolderName = u"backups";
inline constexpr int keptBackups = 10;

/// The name a staff base's backups begin with: its own name, and a mark of the folder it
/// stands in, so that two bases of one name in different folders never share their backups
/// («staff-3fa2c1d0»).
QString backupStemOf(const QString &basePath);
/// Where the stored copy of the other base `otherPath` is kept in `workingFolder`.
QString storedCopyPath(const QString &workingFolder, const QString &otherPath);
/// Where the records declined at merges of `otherPath` are kept.
QString declinedRecordsPath(const QString &workingFolder, const QString &otherPath);

/// Both files read and the merge worked out, before the preview.
struct PreparedMerge
{
    QString basePath;             ///< the staff base merged into
    QString otherPath;            ///< the other base
    bool fromCaptureFile = false; ///< the other base is the capture file: moved items leave it
    PlayerFileRead baseRead;      ///< the staff base as read for the step (its text is in `base`)
    PlayerFileRead otherRead;     ///< the other base as read (its text is in `other`)
    DecodedText base;
    DecodedText other;
    DeclinedRecords declined;
    MergePlan plan;
};

/// Reads the staff base and the other base, the stored copy and the declined records, and
/// plans the merge. Throws TarnError "Cannot open file ..." with the reason when a file cannot
/// be read, is larger than maxCaptureFileBytes, or is not a TreePad file («это не файл
/// TreePad: …»), and when both paths are one file (a link, another name); throws ReadStopped
/// when `stop` is asked for. A stored copy or declined records file that cannot be read is as
/// none: the merge is then worked out as a first one.
PreparedMerge prepareMerge(const QString &basePath, const QString &otherPath,
                           const QString &workingFolder, bool fromCaptureFile,
                           const StopToken &stop = {});

/// One of the program's own files that a merge wrote (the stored copy, the declined records,
/// the capture file's written records), with its bytes before and after.
struct MergeFileChange
{
    QString path;
    std::optional<QByteArray> before; ///< none: there was no file
    std::optional<QByteArray> after;  ///< none: the merge removed it
};

/// What a written merge changed, so that it can be taken back.
struct MergeStep
{
    QString basePath;
    QByteArray baseBefore; ///< the staff base's bytes before
    QByteArray baseAfter;  ///< and after
    QString backupPath;    ///< the backup made before writing
    QString capturePath;   ///< empty unless moved items left the capture file
    QByteArray captureBefore;
    QByteArray captureAfter; ///< empty when the capture file was removed
    /// The program's own files the merge wrote, put back with the staff base: a stored copy
    /// left as the merge wrote it would make the next merge take the merge's changes for the
    /// player's own.
    QList<MergeFileChange> ownFiles;
    MergeResult result;
};

/// Applies the choices and writes, in one step (FileStep): the staff base, a backup of it as
/// it was (the oldest backups beyond keptBackups go once the step has happened), the stored
/// copy and the declined records, and, from the capture file, the moved items with their
/// written records. All or nothing; a base another program saved since it was read is never
/// overwritten. When the base does not change, neither it nor a backup is written. The base
/// keeps its encoding, line ends and permissions; a character it cannot write stops everything
/// before anything is written, naming the item and the character.
///
/// The stored copy of the capture file is the file as the moved items left it, so that the
/// next merge does not take them for items the capture file deleted.
///
/// Throws TarnError "Cannot create file ..." with the reason, having changed nothing.
MergeStep writeMerge(const PreparedMerge &prepared, const QList<MergeChoice> &choices,
                     const QString &workingFolder);

/// Takes a merge back, in one step: the staff base (and the capture file, made again when the
/// merge removed it) get their bytes from before, when each is still byte for byte as the
/// merge left it, and the program's own files get theirs whatever they hold now. Throws
/// TarnError "Cannot create file ...", changing nothing, when the base or the capture file was
/// changed since, saying so and naming the backup.
void undoMerge(const MergeStep &step, const QString &workingFolder);
