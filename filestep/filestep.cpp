#include "filestep/filestep.h"

#include "filestep/fileplace.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>

#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

FileStepHook &stepHook()
{
    static FileStepHook hook;
    return hook;
}

void tell(StepPoint point, const QString &path = QString())
{
    if (stepHook())
        stepHook()(point, path);
}

[[noreturn]] void refuseToOpen(const QString &path, const QString &reason)
{
    throw TarnError(cannotOpenFileMessage(path, reason));
}

[[noreturn]] void refuseToWrite(const QString &path, const QString &reason)
{
    throw TarnError(cannotCreateFileMessage(path, reason));
}

/// Beside a file: the new one waiting to be put in, and the old one moved aside.
QString newFileBeside(const QString &path)
{
    return path + u".tarnbook-new"_s;
}
QString oldFileBeside(const QString &path)
{
    return path + u".tarnbook-old"_s;
}

QJsonValue digestJson(const std::optional<FileDigest> &digest)
{
    if (!digest)
        return QJsonValue::Null;
    return QJsonObject{{u"size"_s, double(digest->size)},
                       {u"hash"_s, QString::fromLatin1(digest->hash.toHex())}};
}

std::optional<FileDigest> digestFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    return FileDigest{qint64(object.value(u"size"_s).toDouble()),
                      QByteArray::fromHex(object.value(u"hash"_s).toString().toLatin1())};
}

/// One file of a step as the journal keeps it.
struct JournalFile
{
    bool player = false;
    QString path;
    bool existed = false;             ///< there was a file before the step
    std::optional<FileDigest> before; ///< a player's file as read
    std::optional<FileDigest> after;  ///< none: the step removes the file
};

struct Journal
{
    bool done = false;
    QList<JournalFile> files;
    QStringList removeAfterwards;
};

QString journalPath(const QString &workingFolder)
{
    return QDir(workingFolder).filePath(fileStepJournalName.toString());
}

QByteArray journalBytes(const Journal &journal)
{
    QJsonArray files;
    for (const JournalFile &file : journal.files) {
        files.append(QJsonObject{{u"kind"_s, file.player ? u"player"_s : u"own"_s},
                                 {u"path"_s, file.path},
                                 {u"existed"_s, file.existed},
                                 {u"before"_s, digestJson(file.before)},
                                 {u"after"_s, digestJson(file.after)}});
    }
    return QJsonDocument(QJsonObject{{u"state"_s, journal.done ? u"done"_s : u"prepared"_s},
                                     {u"files"_s, files},
                                     {u"removeAfterwards"_s,
                                      QJsonArray::fromStringList(journal.removeAfterwards)}})
        .toJson();
}

std::optional<Journal> journalFromBytes(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Journal journal;
    journal.done = object.value(u"state"_s).toString() == u"done"_s;
    for (const QJsonValue &value : object.value(u"files"_s).toArray()) {
        const QJsonObject file = value.toObject();
        JournalFile entry;
        entry.player = file.value(u"kind"_s).toString() == u"player"_s;
        entry.path = file.value(u"path"_s).toString();
        entry.existed = file.value(u"existed"_s).toBool();
        entry.before = digestFromJson(file.value(u"before"_s));
        entry.after = digestFromJson(file.value(u"after"_s));
        if (!entry.path.isEmpty())
            journal.files.append(std::move(entry));
    }
    for (const QJsonValue &value : object.value(u"removeAfterwards"_s).toArray())
        journal.removeAfterwards.append(value.toString());
    return journal;
}

/// Writes the journal whole and synced, its folder too, so that its name survives a power cut.
void writeJournal(const QString &workingFolder, const Journal &journal)
{
    const QString path = journalPath(workingFolder);
    const QString fresh = newFileBeside(path);
    writeNewFile(fresh, journalBytes(journal), QString());
    replaceFile(fresh, path);
    syncFolderOf(path);
}

void removeJournal(const QString &workingFolder)
{
    const QString path = journalPath(workingFolder);
    QFile::remove(path);
    QFile::remove(newFileBeside(path));
    syncFolderOf(path);
}

/// Whether the file at `path` holds the bytes of `digest`; false when it is missing or cannot
/// be read.
bool holds(const QString &path, const std::optional<FileDigest> &digest)
{
    if (!digest)
        return false;
    try {
        const std::optional<FileDigest> now = digestOfFile(path);
        return now && *now == *digest;
    } catch (const TarnError &) {
        return false;
    }
}

/// A player's file that was moved aside by a step cut off, and that is not the file the step
/// read (an outliner saved into it): kept under a name of its own beside the file.
QString keepBesideAsRescued(const QString &path, const QString &aside)
{
    const QFileInfo info(path);
    QString rescued;
    for (int number = 1;; ++number) {
        rescued = info.dir().filePath(info.completeBaseName() + u" (сохранено Tarnbook"_s
                                      + (number > 1 ? u" "_s + QString::number(number) : QString())
                                      + u")."_s + info.suffix());
        if (!QFileInfo::exists(rescued) && !QFileInfo(rescued).isSymLink())
            break;
    }
    QFile::rename(aside, rescued);
    return rescued;
}

/// Takes one file of a step cut off back to what it was, judged by what stands on the disk.
/// Returns the name of a file kept for the player, if one had to be.
QString takeBack(const JournalFile &file)
{
    const QString aside = oldFileBeside(file.path);
    QString rescued;
    QFile::remove(newFileBeside(file.path));
    const bool movedAside = QFileInfo::exists(aside);
    if (movedAside) {
        const bool pathThere = QFileInfo::exists(file.path) || QFileInfo(file.path).isSymLink();
        if (!pathThere) {
            QFile::rename(aside, file.path);
        } else if (!file.player || holds(file.path, file.after)) {
            replaceFile(aside, file.path);
        } else if (holds(aside, file.before)) {
            // Another program saved the file after the step was cut off: its save stays, and
            // the old file, which the save replaced, goes.
            QFile::remove(aside);
        } else {
            rescued = keepBesideAsRescued(file.path, aside);
        }
    } else if (!file.existed && file.after && holds(file.path, file.after)) {
        QFile::remove(file.path);
    }
    return rescued;
}

/// Removes what a step that happened left beside its files. A player's old file that another
/// program wrote into after the step's last look at it is kept beside the file instead.
QStringList clearUp(const QList<JournalFile> &files, const QStringList &removeAfterwards)
{
    QStringList rescued;
    for (const JournalFile &file : files) {
        QFile::remove(newFileBeside(file.path));
        const QString aside = oldFileBeside(file.path);
        if (file.player && QFileInfo::exists(aside) && !holds(aside, file.before))
            rescued.append(keepBesideAsRescued(file.path, aside));
        else
            QFile::remove(aside);
    }
    for (const QString &path : removeAfterwards)
        QFile::remove(path);
    return rescued;
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

} // namespace

QString lineBreakOf(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            return u"\n"_s;
        if (text[i] == u'\r')
            return i + 1 < text.size() && text[i + 1] == u'\n' ? u"\r\n"_s : u"\r"_s;
    }
    return u"\r\n"_s;
}

PlayerFileRead readPlayerFile(const QString &path, qint64 maxBytes, const StopToken &stop)
{
    PlayerFileRead read;
    read.path = path;
    read.filePath = path;
    read.maxBytes = maxBytes;
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        read.filePath = info.canonicalFilePath();
    if (!info.exists() && !info.isSymLink())
        return read;
    if (info.exists() && !info.isFile())
        refuseToOpen(path, u"это не обычный файл"_s);
    read.exists = true;
    if (info.size() > maxBytes)
        refuseToOpen(path, tooLargeTextFileReason(maxBytes));
    QByteArray bytes = readFileBytes(read.filePath);
    stop.throwIfStopped();
    if (bytes.size() > maxBytes)
        refuseToOpen(path, tooLargeTextFileReason(maxBytes));
    read.digest = digestOf(bytes);
    read.decoded = decodeText(bytes);
    stop.throwIfStopped();
    read.writesBack = encodesTo(read.decoded.text, read.decoded.encoding, bytes);
    read.lineBreak = lineBreakOf(read.decoded.text);
    return read;
}

void requireWritesBack(const PlayerFileRead &read, const QString &whatStays)
{
    if (!read.writesBack)
        refuseToWrite(read.path,
                      u"в файле есть байты, которые нельзя записать обратно такими же; "_s
                          + whatStays);
}

QByteArray playerFileBytes(const PlayerFileRead &read, const QString &text,
                           const QString &whatStays)
{
    QByteArray bytes = encodeText(text, read.decoded.encoding);
    if (!decodesTo(bytes, text))
        refuseToWrite(read.path,
                      u"файл не прочитался бы обратно таким, каким записан бы был; "_s + whatStays);
    return bytes;
}

void setFileStepHook(FileStepHook hook)
{
    stepHook() = std::move(hook);
}

FileStep::FileStep(QString workingFolder) : m_workingFolder(std::move(workingFolder)) {}

void FileStep::changePlayerFile(const PlayerFileRead &read, std::optional<QByteArray> after)
{
    if (read.exists && after && digestOf(*after) == read.digest)
        return;
    if (!read.exists && !after)
        return;
    if (after && read.maxBytes > 0 && after->size() > read.maxBytes)
        refuseToWrite(read.path,
                      u"файл стал бы больше %1 МБ, и его нельзя было бы прочитать; "
                      u"ничего не записано"_s.arg(read.maxBytes / (1024 * 1024)));
    File file;
    file.player = true;
    file.path = read.filePath;
    if (read.exists)
        file.before = read.digest;
    file.after = std::move(after);
    m_files.append(std::move(file));
}

void FileStep::changeOwnFile(const QString &path, std::optional<QByteArray> after)
{
    File file;
    file.path = path;
    file.after = std::move(after);
    m_files.append(std::move(file));
}

void FileStep::removeAfterwards(const QString &path)
{
    m_removeAfterwards.append(path);
}

FileStep::Result FileStep::commit()
{
    // One step at a time in the program: the journal is one, and a step planned on files that
    // another step then changed finds them moved and is planned again.
    static std::mutex oneStepAtATime;
    const std::lock_guard<std::mutex> lock(oneStepAtATime);
    // A step cut off before this one (the program was killed, and no start has taken it up
    // since): it is taken back or finished first, and the files are to be read again.
    if (QFileInfo::exists(journalPath(m_workingFolder))) {
        recoverFileSteps(m_workingFolder);
        return Result::FileMoved;
    }

    // Every check before the first byte: the program's own files are never links or special
    // files, the player's may be written, and every disk has room for its new files.
    QList<JournalFile> entries;
    QHash<QString, qint64> roomNeeded; ///< by the root of each disk
    for (const File &file : std::as_const(m_files)) {
        const QFileInfo info(file.path);
        JournalFile entry;
        entry.player = file.player;
        entry.path = file.path;
        entry.before = file.before;
        entry.existed = file.player ? file.before.has_value() : info.exists() || info.isSymLink();
        if (file.after)
            entry.after = digestOf(*file.after);
        if (!file.player) {
            refuseUnlessOwnFile(file.path);
            if (file.after == std::nullopt && !entry.existed)
                continue;
            if (file.after)
                QDir().mkpath(info.path());
        } else if (entry.existed && !info.exists()) {
            return Result::FileMoved; // the player's file went since it was read
        } else if (entry.existed && !info.isWritable()) {
            refuseToWrite(file.path, permissionDeniedReason());
        }
        if (file.after) {
            const QStorageInfo disk(info.absolutePath());
            roomNeeded[disk.rootPath()] += file.after->size();
        }
        entries.append(std::move(entry));
    }
    if (entries.isEmpty())
        return Result::Done;
    for (auto it = roomNeeded.cbegin(); it != roomNeeded.cend(); ++it) {
        const QStorageInfo disk(it.key());
        constexpr qint64 kJournalRoom = 64 * 1024;
        if (disk.isValid() && disk.bytesAvailable() >= 0
            && disk.bytesAvailable() < it.value() + kJournalRoom) {
            const File &first = *std::find_if(m_files.cbegin(), m_files.cend(), [&](const File &f) {
                return f.after
                    && QStorageInfo(QFileInfo(f.path).absolutePath()).rootPath() == it.key();
            });
            refuseToWrite(first.path,
                          u"на диске не хватает места: нужно %1 МБ, свободно %2 МБ; ничего не "
                          u"записано"_s.arg(megabytes(it.value() + kJournalRoom),
                                            megabytes(disk.bytesAvailable())));
        }
    }

    Journal journal;
    journal.files = entries;
    journal.removeAfterwards = m_removeAfterwards;
    writeJournal(m_workingFolder, journal);
    tell(StepPoint::JournalWritten);

    struct Progress
    {
        bool movedAside = false;
        bool putIn = false;
    };
    QList<Progress> progress(entries.size());
    auto fileOf = [this](const JournalFile &entry) -> const File & {
        return *std::find_if(m_files.cbegin(), m_files.cend(),
                             [&](const File &f) { return f.path == entry.path; });
    };
    // Back to the files as they were, in the opposite order; a player's file that another
    // program wrote meanwhile keeps that program's bytes.
    auto putBack = [&] {
        for (qsizetype k = entries.size() - 1; k >= 0; --k) {
            const JournalFile &entry = entries.at(k);
            const QString aside = oldFileBeside(entry.path);
            QFile::remove(newFileBeside(entry.path));
            if (progress.at(k).putIn) {
                const bool ours = !entry.player || holds(entry.path, entry.after);
                if (ours && progress.at(k).movedAside)
                    replaceFile(aside, entry.path);
                else if (ours)
                    QFile::remove(entry.path);
                else if (progress.at(k).movedAside)
                    QFile::remove(aside);
            } else if (progress.at(k).movedAside) {
                if (!putInUnlessTaken(aside, entry.path)) {
                    if (entry.player)
                        QFile::remove(aside);
                    else
                        replaceFile(aside, entry.path);
                }
            }
        }
        removeJournal(m_workingFolder);
    };

    try {
        for (const JournalFile &entry : std::as_const(entries)) {
            const File &file = fileOf(entry);
            QFile::remove(oldFileBeside(entry.path));
            if (file.after)
                writeNewFile(newFileBeside(entry.path), *file.after,
                             entry.existed ? entry.path : QString());
        }
        tell(StepPoint::NewFilesWritten);

        // The player's files first: a save found in the way stops the step before any file of
        // the program's own has moved.
        for (int pass = 0; pass < 2; ++pass) {
            const bool players = pass == 0;
            for (qsizetype k = 0; k < entries.size(); ++k) {
                const JournalFile &entry = entries.at(k);
                if (entry.player != players)
                    continue;
                const QString aside = oldFileBeside(entry.path);
                if (entry.existed) {
                    if (!moveAside(entry.path, aside)) {
                        if (!entry.player)
                            refuseToWrite(entry.path, u"файл исчез, пока его записывали"_s);
                        putBack();
                        return Result::FileMoved; // the player's file went since it was read
                    }
                    progress[k].movedAside = true;
                    tell(StepPoint::MovedAside, entry.path);
                    if (entry.player && !holds(aside, entry.before)) {
                        putBack();
                        return Result::FileMoved;
                    }
                }
                if (entry.after) {
                    if (!entry.player) {
                        replaceFile(newFileBeside(entry.path), entry.path);
                    } else if (!putInUnlessTaken(newFileBeside(entry.path), entry.path)) {
                        putBack();
                        return Result::FileMoved;
                    }
                    progress[k].putIn = true;
                    tell(StepPoint::PutIn, entry.path);
                }
            }
        }
        QStringList folders;
        for (const JournalFile &entry : std::as_const(entries)) {
            const QString folder = QFileInfo(entry.path).absolutePath();
            if (!folders.contains(folder)) {
                folders.append(folder);
                syncFolderOf(entry.path);
            }
        }
        // A save that landed after the put-in, or one written into the old file in place:
        // the step gives way to it.
        for (qsizetype k = 0; k < entries.size(); ++k) {
            const JournalFile &entry = entries.at(k);
            if (!entry.player)
                continue;
            const bool asideAsRead = !progress.at(k).movedAside
                || holds(oldFileBeside(entry.path), entry.before);
            const bool newInPlace = entry.after
                ? holds(entry.path, entry.after)
                : !QFileInfo::exists(entry.path) && !QFileInfo(entry.path).isSymLink();
            if (!asideAsRead || !newInPlace) {
                putBack();
                return Result::FileMoved;
            }
        }
        tell(StepPoint::Checked);
        journal.done = true;
        writeJournal(m_workingFolder, journal);
    } catch (const TarnError &error) {
        putBack();
        throw TarnError(error.message() + u"; ничего не изменено"_s);
    }
    tell(StepPoint::Done);
    clearUp(entries, m_removeAfterwards);
    removeJournal(m_workingFolder);
    tell(StepPoint::Finished);
    return Result::Done;
}

QString recoverFileSteps(const QString &workingFolder)
{
    const QString path = journalPath(workingFolder);
    QFile::remove(newFileBeside(path));
    if (!QFileInfo::exists(path))
        return QString();
    std::optional<Journal> journal;
    try {
        journal = journalFromBytes(readFileBytes(path));
    } catch (const TarnError &) {}
    if (!journal) {
        // A journal is written whole or not at all: one that cannot be read was never the
        // journal of a step that began to move files.
        removeJournal(workingFolder);
        return QString();
    }
    QString said;
    try {
        if (journal->done) {
            clearUp(journal->files, journal->removeAfterwards);
            said = u"Последняя запись файлов перед закрытием была прервана; она завершена."_s;
        } else {
            QStringList rescued;
            for (qsizetype k = journal->files.size() - 1; k >= 0; --k) {
                const QString kept = takeBack(journal->files.at(k));
                if (!kept.isEmpty())
                    rescued.append(QDir::toNativeSeparators(kept));
            }
            said = u"Последняя запись файлов перед закрытием была прервана; файлы возвращены к "
                   u"прежнему виду."_s;
            if (!rescued.isEmpty())
                said += u" Файл, сохранённый другой программой во время записи, оставлен "
                        u"рядом: %1."_s.arg(rescued.join(u", "_s));
        }
        for (const JournalFile &file : std::as_const(journal->files))
            syncFolderOf(file.path);
    } catch (const TarnError &error) {
        // The journal stays, to be tried again at the next start.
        return error.message();
    }
    removeJournal(workingFolder);
    return said;
}
