#include "merge/mergefiles.h"

#include "base/parallel.h"
#include "capture/capturefile.h"
#include "text/error.h"
#include "treepad/treepad.h"

#include <QCryptographicHash>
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

/// A merged file read whole for a step: refused when it is missing or not a TreePad file. The
/// decoded text moves out into `text`, so that the file's text is held once.
PlayerFileRead readTreePadFile(const QString &path, const StopToken &stop, DecodedText *text)
{
    PlayerFileRead read = readPlayerFile(path, kMaxMergedFileBytes, stop);
    if (!read.exists)
        refuseToOpen(path, u"файл не найден"_s);
    if (!isTreePadText(read.decoded.text))
        refuseToOpen(path, u"это не файл TreePad: его первая строка не «<Treepad version …>»"_s);
    text->text = std::move(read.decoded.text);
    text->encoding = read.decoded.encoding;
    read.decoded.text = QString();
    return read;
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

/// One of the program's own files as it stands: none when there is none.
std::optional<QByteArray> readOwnFile(const QString &path)
{
    const FileStamp stamp = readStampedFile(path, kMaxMergedFileBytes);
    if (!stamp.exists)
        return std::nullopt;
    return stamp.bytes;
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

/// A new backup of the staff base as part of the merge's step, and the oldest beyond
/// keptBackups to go once the step has happened. Returns the backup's path.
QString backUpInStep(FileStep &step, const QString &workingFolder, const QString &basePath,
                     const QByteArray &bytes)
{
    const QString folder = QDir(workingFolder).filePath(backupFolderName.toString());
    const QString stem = backupStemOf(basePath);
    const QString timed = stem + u'.' + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString path = QDir(folder).filePath(timed + u".hjt"_s);
    for (int number = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++number)
        path = QDir(folder).filePath(timed + u'-' + QString::number(number) + u".hjt"_s);
    step.changeOwnFile(path, bytes);
    const QList<BackupName> backups = backupsOf(folder, stem);
    // With the new one there are backups.size() + 1: the oldest beyond keptBackups go.
    for (qsizetype k = 0; k + keptBackups < backups.size() + 1; ++k)
        step.removeAfterwards(backups.at(k).path);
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

QString backupStemOf(const QString &basePath)
{
    const QFileInfo info(basePath);
    QString place = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
#ifdef Q_OS_WIN
    place = place.toLower(); // one file, whatever letter case leads to it
#endif
    const QByteArray mark = QCryptographicHash::hash(place.toUtf8(), QCryptographicHash::Sha1);
    return info.completeBaseName() + u'-' + QString::fromLatin1(mark.toHex().left(8));
}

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
    runAtOnce({[&] { prepared.baseRead = readTreePadFile(basePath, stop, &prepared.base); },
               [&] { prepared.otherRead = readTreePadFile(otherPath, stop, &prepared.other); },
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
    step.result = applyMerge(prepared.base.text, prepared.other.text, prepared.plan, choices,
                             prepared.declined);
    const MergeResult &result = step.result;

    // Everything that can refuse the merge is checked before the first byte is written.
    FileStep fileStep(workingFolder);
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
        requireWritesBack(prepared.baseRead, kNothingWritten.toString());
        // The text read writes back byte for byte: these are the base's bytes as read.
        runAtOnce(
            {[&] { step.baseBefore = encodeText(prepared.base.text, prepared.base.encoding); },
             [&] {
                 step.baseAfter = playerFileBytes(prepared.baseRead, result.text,
                                                  kNothingWritten.toString());
             }});
        fileStep.changePlayerFile(prepared.baseRead, step.baseAfter);
        step.backupPath = backUpInStep(fileStep, workingFolder, basePath, step.baseBefore);
    }

    std::optional<CaptureFileMoveOut> moveOut;
    if (prepared.fromCaptureFile && !result.movedNames.isEmpty()) {
        PlayerFileRead captureRead = prepared.otherRead;
        captureRead.decoded.text = prepared.other.text;
        requireWritesBack(captureRead, u"ничего не записано, файлы не изменены"_s);
        moveOut = planCaptureFileMoveOut(captureRead,
                                         movedRecords(prepared.plan, result.movedNames));
        if (moveOut->changesFile) {
            captureRead.decoded.text = QString();
            addToStep(fileStep, captureRead, *moveOut);
            step.capturePath = otherPath;
            step.captureBefore = encodeText(prepared.other.text, prepared.other.encoding);
            step.captureAfter = moveOut->bytes;
            if (moveOut->writtenRecordsChange)
                step.ownFiles.append({moveOut->writtenRecordsPath,
                                      readOwnFile(moveOut->writtenRecordsPath),
                                      moveOut->writtenRecords});
        } else {
            moveOut.reset();
        }
    }

    // The stored copy is the other file as the next merge will find it: the capture file
    // without the records that moved out of it, so that they are not taken next time for
    // records the capture file deleted.
    const QByteArray storedBytes = moveOut
        ? encodeText(moveOut->text, prepared.other.encoding)
        : encodeText(prepared.other.text, prepared.other.encoding);
    const QString storedPath = storedCopyPath(workingFolder, otherPath);
    const QString declinedPath = declinedRecordsPath(workingFolder, otherPath);
    std::optional<QByteArray> declinedBytes;
    if (!result.declined.isEmpty() || QFileInfo::exists(declinedPath))
        declinedBytes = encodeText(result.declined.text(), TextEncoding::Utf8Bom);
    auto changeOwn = [&](const QString &path, const std::optional<QByteArray> &bytes) {
        std::optional<QByteArray> before = readOwnFile(path);
        if (before == bytes)
            return;
        fileStep.changeOwnFile(path, bytes);
        step.ownFiles.append({path, std::move(before), bytes});
    };
    changeOwn(storedPath, storedBytes);
    if (declinedBytes)
        changeOwn(declinedPath, declinedBytes);

    if (fileStep.commit() == FileStep::Result::FileMoved) {
        bool baseMoved = true;
        try {
            baseMoved = !result.changesText
                || digestOfFile(prepared.baseRead.filePath) != prepared.baseRead.digest;
        } catch (const TarnError &) {}
        if (step.capturePath.isEmpty() || (result.changesText && baseMoved))
            refuseToWrite(basePath,
                          u"базу изменила другая программа после того, как она была прочитана "
                          u"для объединения; "_s
                              + kNothingWritten.toString() + u". Начните объединение заново"_s);
        refuseToWrite(otherPath,
                      u"файл опознанных предметов изменила другая программа после того, как он "
                      u"был прочитан для объединения; объединение не записано. Начните его "
                      u"заново"_s);
    }
    return step;
}

void undoMerge(const MergeStep &step, const QString &workingFolder)
{
    // Every file is checked before any is written: the undo is made whole or not at all.
    FileStep fileStep(workingFolder);
    const bool baseChanged = step.baseAfter != step.baseBefore;
    if (baseChanged) {
        const PlayerFileRead read = readPlayerFile(step.basePath, kMaxMergedFileBytes);
        if (!read.exists || read.digest != digestOf(step.baseAfter))
            refuseToWrite(step.basePath, sinceMergeRefusal(u"базу изменили"_s, step.backupPath));
        fileStep.changePlayerFile(read, step.baseBefore);
    }
    if (!step.capturePath.isEmpty()) {
        const PlayerFileRead read = readPlayerFile(step.capturePath, maxCaptureFileBytes);
        const bool asLeft = step.captureAfter.isEmpty()
            ? !read.exists
            : read.exists && read.digest == digestOf(step.captureAfter);
        if (!asLeft)
            refuseToWrite(
                step.capturePath,
                sinceMergeRefusal(u"файл опознанных предметов изменили"_s, step.backupPath));
        fileStep.changePlayerFile(read, step.captureBefore);
    }
    // The program's own files go back too, whatever a later merge wrote into them since:
    // a stored copy that held what the merge took would make the next merge take the
    // player's base, now without it, for the player's own change and offer nothing.
    for (const MergeFileChange &change : step.ownFiles)
        fileStep.changeOwnFile(change.path, change.before);
    if (fileStep.commit() == FileStep::Result::FileMoved)
        refuseToWrite(step.basePath, sinceMergeRefusal(u"базу изменили"_s, step.backupPath));
}
