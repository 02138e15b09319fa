#include "base/mergefiles.h"

#include "base/capturefile.h"
#include "base/parallel.h"
#include "base/treepad.h"
#include "text/error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

/// The largest staff base, other base or stored copy that is read: as for the capture file.
constexpr qint64 kMaxMergedFileBytes = maxCaptureFileBytes;

constexpr QStringView kNothingWritten = u"ничего не записано, база не изменена";

[[noreturn]] void refuseToOpen(const QString &path, const QString &reason)
{
    throw TarnError(cannotOpenFileMessage(path, reason));
}

[[noreturn]] void refuseToWrite(const QString &path, const QString &reason)
{
    throw TarnError(cannotCreateFileMessage(path, reason));
}

/// A merged file read whole and decoded: refused when it is not a TreePad file.
DecodedText readTreePadFile(const QString &path, FileStamp *stamp)
{
    *stamp = readStampedFile(path, kMaxMergedFileBytes);
    if (!stamp->exists)
        refuseToOpen(path, u"файл не найден"_s);
    DecodedText decoded = decodeText(stamp->bytes);
    if (!isTreePadText(decoded.text))
        refuseToOpen(path, u"это не файл TreePad: его первая строка не «<Treepad version …>»"_s);
    return decoded;
}

/// The stored copy's text, when there is a readable TreePad file: one that cannot be read is
/// as none, and the merge is worked out two ways, as at the first merge.
std::optional<QString> readStoredCopy(const QString &path)
{
    try {
        const FileStamp stamp = readStampedFile(path, kMaxMergedFileBytes);
        if (!stamp.exists)
            return std::nullopt;
        DecodedText decoded = decodeText(stamp.bytes);
        if (!isTreePadText(decoded.text))
            return std::nullopt;
        return std::move(decoded.text);
    } catch (const TarnError &) {
        return std::nullopt;
    }
}

/// The records declined before; none when the file is missing or cannot be read.
DeclinedRecords readDeclinedRecords(const QString &path)
{
    try {
        const FileStamp stamp = readStampedFile(path, kMaxMergedFileBytes);
        if (stamp.exists)
            return DeclinedRecords::fromText(decodeText(stamp.bytes).text);
    } catch (const TarnError &) {}
    return DeclinedRecords();
}

/// The bytes of `text` in `encoding`, once they are sure to read back as it; and the file as
/// it was read must come back byte for byte from its own text, or the bytes of every node no
/// choice touched would change too.
QByteArray bytesReadingBack(const QString &path, const QByteArray &bytesRead,
                            const DecodedText &read, const QString &text, const QString &whatStays)
{
    // The two checks are independent and each a pass over the whole file: side by side.
    bool readWritesBack = false;
    bool writtenReadsBack = false;
    QByteArray bytes;
    runAtOnce({[&] { readWritesBack = encodeText(read.text, read.encoding) == bytesRead; },
               [&] {
                   bytes = encodeText(text, read.encoding);
                   writtenReadsBack = decodeText(bytes).text == text;
               }});
    if (!readWritesBack)
        refuseToWrite(
            path, u"в файле есть байты, которые нельзя записать обратно такими же; "_s + whatStays);
    if (!writtenReadsBack)
        refuseToWrite(path,
                      u"файл не прочитался бы обратно таким, каким записан бы был; "_s + whatStays);
    return bytes;
}

/// The stamp of a file just written with `bytes`, to tell later whether it is still that one.
FileStamp stampOfWritten(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modified = info.lastModified();
    stamp.bytes = bytes;
    return stamp;
}

/// The files one merge (or its undo) writes, each checked against the file as it was read,
/// and put back in the opposite order when a later one fails: the merge is written whole or
/// not at all.
class FileWrites
{
public:
    /// Replaces the file by `bytes`, or removes it for none, unless it is no longer the one
    /// stamped (false: nothing written).
    bool replace(const QString &path, const std::optional<QByteArray> &bytes,
                 const FileStamp &stamp)
    {
        Done done{path, stamp, bytes, FileStamp()};
        if (bytes) {
            if (!writeStateFileBytesUnlessChanged(path, *bytes, stamp))
                return false;
            done.afterStamp = stampOfWritten(path, *bytes);
        } else if (stamp.exists) {
            if (!removeFileUnlessChanged(path, stamp))
                return false;
        } else if (!fileStillMatches(path, stamp)) {
            return false;
        }
        m_done.append(std::move(done));
        return true;
    }

    /// Replaces one of the program's own files, whatever it holds now; nothing is written
    /// when it already holds `bytes` (or is already missing).
    void replaceOwn(const QString &path, const std::optional<QByteArray> &bytes)
    {
        const FileStamp stamp = readStampedFile(path, kMaxMergedFileBytes);
        if (bytes ? stamp.exists && stamp.bytes == *bytes : !stamp.exists)
            return;
        if (bytes)
            QDir().mkpath(QFileInfo(path).path());
        if (!replace(path, bytes, stamp))
            refuseToWrite(path, u"файл изменился, пока его записывали"_s);
    }

    /// The own files written, as the step keeps them.
    QList<MergeFileChange> changes(const QStringList &paths) const
    {
        QList<MergeFileChange> changes;
        for (const Done &done : m_done) {
            if (!paths.contains(done.path))
                continue;
            MergeFileChange change;
            change.path = done.path;
            if (done.before.exists)
                change.before = done.before.bytes;
            change.after = done.after;
            changes.append(std::move(change));
        }
        return changes;
    }

    bool wrote(const QString &path) const
    {
        return std::any_of(m_done.cbegin(), m_done.cend(),
                           [&path](const Done &done) { return done.path == path; });
    }

    /// Puts every file written back as it was, the last first. Empty when all are back; else
    /// the messages of those that are not.
    QString putBack()
    {
        QStringList failures;
        for (qsizetype k = m_done.size() - 1; k >= 0; --k) {
            const Done &done = m_done.at(k);
            try {
                const bool back = done.before.exists
                    ? writeStateFileBytesUnlessChanged(done.path, done.before.bytes,
                                                       done.afterStamp)
                    : removeFileUnlessChanged(done.path, done.afterStamp);
                if (!back)
                    failures.append(cannotCreateFileMessage(
                        done.path, u"файл изменила другая программа, он не возвращён"_s));
            } catch (const TarnError &error) {
                failures.append(error.message());
            }
        }
        m_done.clear();
        return failures.join(u"; "_s);
    }

private:
    struct Done
    {
        QString path;
        FileStamp before;
        std::optional<QByteArray> after;
        FileStamp afterStamp; ///< of the file written, or a missing file's
    };
    QList<Done> m_done;
};

/// «staff.20261211-150405.hjt», «staff.20261211-150405-2.hjt»: a backup's time and number.
struct BackupName
{
    QString time;
    int number = 1;
    QString path;
};

bool isAsciiDigits(QStringView text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

/// The time and number of a backup of the staff base `baseName` from its file name; none for
/// any other name. Read by hand rather than by a regular expression: the merge runs on a
/// worker thread, where a compiled pattern's machine code is one more thing that can fail.
std::optional<BackupName> backupNameOf(const QString &name, const QString &baseName)
{
    const qsizetype prefix = baseName.size() + 1;
    const QStringView suffix = u".hjt";
    if (!name.startsWith(baseName) || name.size() < prefix + suffix.size()
        || name[prefix - 1] != u'.' || !name.endsWith(suffix))
        return std::nullopt;
    const QStringView middle = QStringView(name).mid(prefix, name.size() - prefix - suffix.size());
    if (middle.size() < 15 || !isAsciiDigits(middle.first(8)) || middle[8] != u'-'
        || !isAsciiDigits(middle.sliced(9, 6)))
        return std::nullopt;
    BackupName backup;
    backup.time = middle.first(15).toString();
    const QStringView rest = middle.sliced(15);
    if (!rest.isEmpty()) {
        bool ok = false;
        backup.number = rest.sliced(1).toInt(&ok);
        if (rest[0] != u'-' || !isAsciiDigits(rest.sliced(1)) || !ok)
            return std::nullopt;
    }
    return backup;
}

/// The backups of the staff base `baseName` in `folder`, the oldest first.
QList<BackupName> backupsOf(const QString &folder, const QString &baseName)
{
    QList<BackupName> backups;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        std::optional<BackupName> backup = backupNameOf(name, baseName);
        if (!backup)
            continue;
        backup->path = dir.filePath(name);
        backups.append(std::move(*backup));
    }
    std::sort(backups.begin(), backups.end(), [](const BackupName &a, const BackupName &b) {
        return a.time != b.time ? a.time < b.time : a.number < b.number;
    });
    return backups;
}

/// Writes the staff base's bytes as read into a new backup, and lets the oldest beyond
/// keptBackups go. Returns the backup's path.
QString writeBackup(const QString &workingFolder, const QString &basePath, const QByteArray &bytes)
{
    const QString folder = QDir(workingFolder).filePath(backupFolderName.toString());
    QDir().mkpath(folder);
    const QString baseName = QFileInfo(basePath).completeBaseName();
    const QString stem = baseName + u'.'
        + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString path = QDir(folder).filePath(stem + u".hjt"_s);
    for (int number = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++number)
        path = QDir(folder).filePath(stem + u'-' + QString::number(number) + u".hjt"_s);
    writeStateFileBytes(path, bytes);
    const QList<BackupName> backups = backupsOf(folder, baseName);
    for (qsizetype k = 0; k + keptBackups < backups.size(); ++k) {
        if (backups.at(k).path != path)
            QFile::remove(backups.at(k).path); // one that stays is no harm: the next merge tries
    }
    return path;
}

/// The records that move out of the capture file: their lines as the merge read them from
/// it, where the preview showed them; else cut at their header as the merge cuts them.
QList<MovedRecord> movedRecords(const MergePlan &plan, const QStringList &names)
{
    QList<MovedRecord> moved;
    for (const QString &name : names) {
        MovedRecord record{name, QStringList()};
        for (const MergeItem &item : plan.items) {
            if (item.group != MergeGroup::Duplicate && sameItemName(item.name, name)) {
                record.lines = item.theirs;
                break;
            }
        }
        moved.append(std::move(record));
    }
    return moved;
}

/// «Cannot create file "…". …; база возвращена к прежнему виду» after a failure once the base
/// was written, or with what could not be put back.
[[noreturn]] void failAfterWrites(const TarnError &error, FileWrites &writes,
                                  const QString &basePath, const QString &backupPath)
{
    const bool baseWritten = writes.wrote(basePath);
    const QString notBack = writes.putBack();
    QString message = error.message();
    if (!notBack.isEmpty())
        message += u"; не удалось вернуть прежнее: "_s + notBack;
    else if (baseWritten)
        message += u"; база возвращена к прежнему виду"_s;
    if (!notBack.isEmpty() && !backupPath.isEmpty())
        message += u". База до объединения сохранена в «%1»"_s.arg(backupPath);
    throw TarnError(message);
}

QString sinceMergeRefusal(const QString &what, const QString &backupPath)
{
    QString reason = what
        + u" после объединения; отменить его, не потеряв этих изменений, нельзя, ничего не "
          u"изменено"_s;
    if (!backupPath.isEmpty())
        reason += u". База до объединения сохранена в «%1»"_s.arg(backupPath);
    return reason;
}

} // namespace

QString storedCopyPath(const QString &workingFolder, const QString &otherPath)
{
    return QDir(workingFolder)
        .filePath(mergeFolderName.toString() + u'/' + QFileInfo(otherPath).fileName());
}

QString declinedRecordsPath(const QString &workingFolder, const QString &otherPath)
{
    return storedCopyPath(workingFolder, otherPath) + u".declined.txt"_s;
}

PreparedMerge prepareMerge(const QString &basePath, const QString &otherPath,
                           const QString &workingFolder, bool fromCaptureFile,
                           const StopToken &stop)
{
    existingFilePath(basePath);
    existingFilePath(otherPath);
    if (sameExistingFile(basePath, otherPath))
        refuseToOpen(otherPath, u"это тот же файл, что и база, в которую идёт объединение"_s);
    PreparedMerge prepared;
    prepared.basePath = basePath;
    prepared.otherPath = otherPath;
    prepared.fromCaptureFile = fromCaptureFile;
    // The files are read and decoded side by side; a failure is told for the first of them in
    // this order, whatever finished first.
    std::optional<QString> stored;
    runAtOnce({[&] { prepared.base = readTreePadFile(basePath, &prepared.baseStamp); },
               [&] { prepared.other = readTreePadFile(otherPath, &prepared.otherStamp); },
               [&] {
                   stored = readStoredCopy(storedCopyPath(workingFolder, otherPath));
                   prepared.declined = readDeclinedRecords(
                       declinedRecordsPath(workingFolder, otherPath));
               }});
    stop.throwIfStopped();
    prepared.plan = planMerge(prepared.base.text, prepared.other.text,
                              stored ? std::optional<QStringView>(*stored) : std::nullopt,
                              prepared.declined, stop);
    if (!prepared.plan.refusal.isEmpty())
        refuseToOpen(otherPath, prepared.plan.refusal);
    return prepared;
}

MergeStep writeMerge(const PreparedMerge &prepared, const QList<MergeChoice> &choices,
                     const QString &workingFolder)
{
    const QString &basePath = prepared.basePath;
    const QString &otherPath = prepared.otherPath;
    MergeStep step;
    step.basePath = basePath;
    step.baseBefore = prepared.baseStamp.bytes;
    step.baseAfter = step.baseBefore;
    step.result = applyMerge(prepared.base.text, prepared.other.text, prepared.plan, choices,
                             prepared.declined);
    const MergeResult &result = step.result;

    // Everything that can refuse the merge is checked before the first byte is written.
    QByteArray baseBytes;
    if (result.changesText) {
        if (const std::optional<UnwritableCharacter> bad = firstUnwritableCharacter(
                result.text, prepared.base.encoding)) {
            // The character is shown whole from the text: one beyond U+FFFF is a pair.
            const qsizetype at = firstUnwritableIndex(result.text, prepared.base.encoding);
            const QChar character = bad->character;
            const QString shown = at >= 0 ? describeCharacter(result.text, at)
                                          : describeCharacter(QStringView(&character, 1), 0);
            refuseToWrite(basePath,
                          u"знака %1 в предмете «%2» нет в кодировке %3, в которой записана "
                          u"база; "_s.arg(shown, bad->item, encodingName(prepared.base.encoding))
                              + kNothingWritten.toString());
        }
        baseBytes = bytesReadingBack(basePath, prepared.baseStamp.bytes, prepared.base, result.text,
                                     kNothingWritten.toString());
    }
    std::optional<MoveOutPlan> moveOut;
    FileStamp writtenStamp;
    QByteArray captureBytes;
    const QString writtenPath = writtenRecordsPath(otherPath);
    if (prepared.fromCaptureFile && !result.movedNames.isEmpty()) {
        writtenStamp = readStampedFile(writtenPath, maxCaptureFileBytes);
        const WrittenRecords written = writtenStamp.exists
            ? WrittenRecords::fromText(decodeText(writtenStamp.bytes).text)
            : WrittenRecords();
        moveOut = planMoveOut(prepared.other.text, movedRecords(prepared.plan, result.movedNames),
                              written);
        if (!moveOut->changesFile)
            moveOut.reset();
        else if (!moveOut->removesFile)
            captureBytes = bytesReadingBack(otherPath, prepared.otherStamp.bytes, prepared.other,
                                            moveOut->text,
                                            u"ничего не записано, файлы не изменены"_s);
    }

    // The stored copy is the other file as the next merge will find it: the capture file
    // without the records that moved out of it, so that they are not taken next time for
    // records the capture file deleted.
    const QByteArray storedBytes = moveOut ? encodeText(moveOut->text, prepared.other.encoding)
                                           : prepared.otherStamp.bytes;
    const QString storedPath = storedCopyPath(workingFolder, otherPath);
    const QString declinedPath = declinedRecordsPath(workingFolder, otherPath);
    std::optional<QByteArray> declinedBytes;
    if (!result.declined.isEmpty() || QFileInfo::exists(declinedPath))
        declinedBytes = encodeText(result.declined.text(), TextEncoding::Utf8Bom);

    FileWrites writes;
    try {
        if (result.changesText) {
            step.backupPath = writeBackup(workingFolder, basePath, prepared.baseStamp.bytes);
            if (!writes.replace(basePath, baseBytes, prepared.baseStamp))
                refuseToWrite(basePath,
                              u"базу изменила другая программа после того, как она была "
                              u"прочитана для объединения; "_s
                                  + kNothingWritten.toString() + u". Начните объединение заново"_s);
            step.baseAfter = baseBytes;
        }
        writes.replaceOwn(storedPath, storedBytes);
        if (declinedBytes)
            writes.replaceOwn(declinedPath, declinedBytes);
        if (moveOut) {
            std::optional<QByteArray> writtenBytes;
            if (!moveOut->written.isEmpty())
                writtenBytes = encodeText(moveOut->written.text(), TextEncoding::Utf8Bom);
            if (writtenBytes || writtenStamp.exists)
                writes.replaceOwn(writtenPath, writtenBytes);
            if (!writes.replace(otherPath,
                                moveOut->removesFile ? std::nullopt
                                                     : std::optional<QByteArray>(captureBytes),
                                prepared.otherStamp))
                refuseToWrite(otherPath,
                              u"файл опознанных предметов изменила другая программа после "
                              u"того, как он был прочитан для объединения; объединение не "
                              u"записано. Начните его заново"_s);
            step.capturePath = otherPath;
            step.captureBefore = prepared.otherStamp.bytes;
            step.captureAfter = captureBytes;
        }
    } catch (const TarnError &error) {
        failAfterWrites(error, writes, basePath, step.backupPath);
    }
    step.ownFiles = writes.changes({storedPath, declinedPath, writtenPath});
    return step;
}

void undoMerge(const MergeStep &step)
{
    // Every file is checked before any is written: the undo is made whole or not at all.
    const bool baseChanged = step.baseAfter != step.baseBefore;
    FileStamp baseStamp;
    if (baseChanged) {
        baseStamp = readStampedFile(step.basePath, kMaxMergedFileBytes);
        if (!baseStamp.exists || baseStamp.bytes != step.baseAfter)
            refuseToWrite(step.basePath, sinceMergeRefusal(u"базу изменили"_s, step.backupPath));
    }
    FileStamp captureStamp;
    if (!step.capturePath.isEmpty()) {
        captureStamp = readStampedFile(step.capturePath, maxCaptureFileBytes);
        const bool asLeft = step.captureAfter.isEmpty()
            ? !captureStamp.exists
            : captureStamp.exists && captureStamp.bytes == step.captureAfter;
        if (!asLeft)
            refuseToWrite(
                step.capturePath,
                sinceMergeRefusal(u"файл опознанных предметов изменили"_s, step.backupPath));
    }
    FileWrites writes;
    try {
        if (baseChanged && !writes.replace(step.basePath, step.baseBefore, baseStamp))
            refuseToWrite(step.basePath, sinceMergeRefusal(u"базу изменили"_s, step.backupPath));
        if (!step.capturePath.isEmpty()
            && !writes.replace(step.capturePath, step.captureBefore, captureStamp))
            refuseToWrite(
                step.capturePath,
                sinceMergeRefusal(u"файл опознанных предметов изменили"_s, step.backupPath));
        // The program's own files go back too, whatever a later merge wrote into them since:
        // a stored copy that held what the merge took would make the next merge take the
        // player's base, now without it, for the player's own change and offer nothing.
        for (const MergeFileChange &change : step.ownFiles) {
            const FileStamp stamp = readStampedFile(change.path, kMaxMergedFileBytes);
            if (!writes.replace(change.path, change.before, stamp))
                refuseToWrite(change.path, u"файл изменился, пока его записывали"_s);
        }
    } catch (const TarnError &error) {
        const QString notBack = writes.putBack();
        throw TarnError(notBack.isEmpty()
                            ? error.message()
                            : error.message() + u"; не удалось вернуть прежнее: "_s + notBack);
    }
}
