#pragma once

// The one way of changing a file the player also edits (the capture file, the staff base),
// together with the program's own files that go with it (the written records, the stored copy
// of a merged base, the declined records, a backup).
//
// A step:
//   1. reads the player's file once, with its stamp (size, time and a digest of its bytes);
//   2. is planned by its writer on the text read, and checked before anything is written:
//      the bytes of every file are made first, the disk's room for all of them is checked,
//      a file that may not be written is refused;
//   3. writes a journal into the working folder (synced, with the folder), then every new
//      file beside its target, synced;
//   4. puts the files in place, the player's first: the old file is moved aside, checked to
//      be the file that was read, and the new one put in by a rename that refuses to replace a
//      file that appeared meanwhile. Anything else found there (an outliner's save) is put
//      back, and the step answers that the file moved: its writer reads and plans again;
//   5. checks the moved-aside player files once more (an in-place save lands in them), marks
//      the journal done (the moment the step happened), and removes what was moved aside.
//
// A step cut off at any moment (a kill, a power cut) is finished or taken back by
// recoverFileSteps at the next start, from the journal: either every file of the step is the
// new one, or every file is as it was. No file of the step's own is left behind.

#include "filestep/fileplace.h"
#include "text/stoptoken.h"
#include "text/textfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// A file the player also edits, read once for a step.
struct PlayerFileRead
{
    QString path;     ///< as the program names it
    QString filePath; ///< the file itself, links followed: the file the step changes
    bool exists = false;
    FileDigest digest;   ///< of the bytes read; meaningless when !exists
    DecodedText decoded; ///< the text read; empty when !exists
    /// The file's own line break, which new lines take: that of its first line; CR LF for a
    /// file without one.
    QString lineBreak = QStringLiteral("\r\n");
    /// The file's bytes come back byte for byte from the text they decode to: only then can
    /// a change keep every other byte.
    bool writesBack = true;
    /// The largest file that is read: a step never writes one larger, which could not be read
    /// back.
    qint64 maxBytes = 0;
};

/// Reads a file the player also edits for a step. A missing file gives a read that says so.
/// Throws TarnError "Cannot open file ..." when it cannot be read, is not a regular file, or
/// is larger than `maxBytes`; throws ReadStopped once `stop` is asked for.
PlayerFileRead readPlayerFile(const QString &path, qint64 maxBytes, const StopToken &stop = {});
/// Throws TarnError "Cannot create file ..." «в файле есть байты, которые нельзя записать
/// обратно такими же; `whatStays`» unless the file read writes back byte for byte.
void requireWritesBack(const PlayerFileRead &read, const QString &whatStays);

/// The line break a text's first line ends with; CR LF when none ends.
QString lineBreakOf(QStringView text);

/// The bytes of `text` in the encoding the player's file was read in, made sure to read back
/// as that text. Throws TarnError "Cannot create file ..." («…; `whatStays`») otherwise.
QByteArray playerFileBytes(const PlayerFileRead &read, const QString &text,
                           const QString &whatStays);

/// Where a step is when a test asks to be told (setFileStepHook).
enum class StepPoint {
    JournalWritten,  ///< the journal is on the disk; nothing else is
    NewFilesWritten, ///< every new file stands beside its target
    MovedAside,      ///< a file was moved aside (the path is the file's)
    PutIn,           ///< a new file was put in place (the path is the file's)
    Checked,         ///< every file is in place and the player's files checked
    Done,            ///< the journal says the step happened
    Finished,        ///< everything moved aside is gone; the journal too
};
/// Told at each point of every step; a test fault-injection hook: it may throw to cut the
/// step off there (as a kill would, nothing is put back), or write a file as an outliner
/// would. Null: no hook.
using FileStepHook = std::function<void(StepPoint point, const QString &path)>;
void setFileStepHook(FileStepHook hook);

/// The journal's name in the working folder.
inline constexpr QStringView fileStepJournalName = u"tarnbook-step.journal";

/// One step: the player's files as they were read and what they become, the program's own
/// files and what they become, and files to remove once the step succeeded.
class FileStep
{
public:
    /// The journal is kept in `workingFolder`.
    explicit FileStep(QString workingFolder);

    /// The player's file as read becomes `after`; none removes it. Bytes equal to those read
    /// change nothing. Throws TarnError "Cannot create file ..." for bytes larger than the file
    /// may be to be read again (PlayerFileRead::maxBytes).
    void changePlayerFile(const PlayerFileRead &read, std::optional<QByteArray> after);
    /// One of the program's own files becomes `after` (none removes it), whatever it holds now.
    /// Never written through a link nor in place of a device, a pipe or a socket.
    void changeOwnFile(const QString &path, std::optional<QByteArray> after);
    /// A file removed once the step has happened (an old backup); a failure is no harm.
    void removeAfterwards(const QString &path);

    bool isEmpty() const { return m_files.isEmpty(); }

    enum class Result {
        Done, ///< every file is the new one
        /// A player's file changed since it was read, or a step cut off earlier was taken
        /// up first: nothing of this step changed; read again and plan again.
        FileMoved,
    };
    /// Carries the step out, all or nothing. Throws TarnError "Cannot create file ..." with the
    /// system's reason, having changed nothing, when a file cannot be written.
    Result commit();

private:
    struct File
    {
        bool player = false;
        QString path;                     ///< the file itself
        std::optional<FileDigest> before; ///< a player's file as read; none: it was missing
        std::optional<QByteArray> after;
    };
    QString m_workingFolder;
    QList<File> m_files;
    QStringList m_removeAfterwards;
};

/// How many times a writer reads, plans and tries again when a player's file moves under it.
inline constexpr int kFileStepTries = 5;

/// Finishes or takes back a step cut off in `workingFolder` (its journal is there), so that
/// every file of it is either the new one or the old one, and removes the journal and every
/// file of the step's own. Returns what the player should know: empty when nothing was left,
/// else one sentence of what was done. Throws nothing.
QString recoverFileSteps(const QString &workingFolder);
