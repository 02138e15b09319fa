// The files of a merge of bases: what is read, the backup, the one checked write of the staff
// base, the stored copy and the declined records, the capture file's moved items, and undo.

#include "base/gamerecord.h"
#include "capture/capturefile.h"
#include "cp1251.h"
#include "faultinjection.h"
#include "merge/mergefiles.h"
#include "text/error.h"
#include "treepad/treepad.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

const QStringList kSword = {
    u"Предмет 'длинный меч', Тип предмета: ОРУЖИЕ"_s,
    u"Вес : 3"_s,
    u"мин.уровень 12"_s,
    u"попадание +3"_s,
};
const QStringList kSwordTheirs = {
    u"Предмет 'длинный меч', Тип предмета: ОРУЖИЕ"_s,
    u"Вес : 3"_s,
    u"мин.уровень 12"_s,
    u"попадание +4"_s,
};
const QStringList kHelmet = {
    u"Предмет 'шлем стража', Тип предмета: БРОНЯ"_s,
    u"Вес : 5"_s,
    u"защита 4"_s,
};
const QStringList kHelmetTheirs = {
    u"Предмет 'шлем стража', Тип предмета: БРОНЯ"_s,
    u"Вес : 5"_s,
    u"защита 6"_s,
};
const QStringList kRing = {
    u"Предмет 'кольцо ветра', Тип предмета: ДРАГОЦЕННОСТЬ"_s,
    u"Вес : 1"_s,
};
const QStringList kRingTheirs = {
    u"Предмет 'кольцо ветра', Тип предмета: ДРАГОЦЕННОСТЬ"_s,
    u"Вес : 1"_s,
    u"мудрость +1"_s,
};

QString crlf(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + u"\r\n"_s;
    return text;
}

QString node(const QString &title, int depth, const QStringList &lines)
{
    return u"dt=Text\r\n<node>\r\n"_s + title + u"\r\n"_s + QString::number(depth) + u"\r\n"_s
        + crlf(lines) + u"<end node> 5P9i0s8y19Z\r\n"_s;
}

QString treePad(const QString &nodes)
{
    return u"<Treepad version 3.0>\r\n"_s + nodes;
}

/// The capture file as the program writes it: its root node, then the item nodes.
QString captureText(const QString &itemNodes)
{
    return treePad(node(u"Опознанные предметы"_s, 0, {}) + itemNodes);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

/// The choices of a plan: `taken` for the items named, the default for the rest.
QList<MergeChoice> choicesOf(const MergePlan &plan, const QHash<QString, MergeChoice> &taken = {})
{
    QList<MergeChoice> choices;
    for (const MergeItem &item : plan.items)
        choices.append(taken.value(item.name, item.choice));
    return choices;
}

/// Every item that can be taken, taken.
QList<MergeChoice> takeAll(const MergePlan &plan)
{
    QList<MergeChoice> choices;
    for (const MergeItem &item : plan.items)
        choices.append(item.choices.contains(MergeChoice::TakeTheirs) ? MergeChoice::TakeTheirs
                                                                      : item.choice);
    return choices;
}

QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const TarnError &error) {
        return error.message();
    }
    return QString();
}

/// The files of a folder, by name, with their bytes: what a failed write must leave as it was.
QHash<QString, QByteArray> folderBytes(const QString &folder)
{
    QHash<QString, QByteArray> files;
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        files.insert(name, fileBytes(dir.filePath(name)));
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QHash<QString, QByteArray> inner = folderBytes(dir.filePath(name));
        for (auto it = inner.cbegin(); it != inner.cend(); ++it)
            files.insert(name + u'/' + it.key(), it.value());
    }
    return files;
}

} // namespace

class TestMergeFiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString working() const { return m_dir->filePath(u"work"_s); }
    QString basePath() const { return m_dir->filePath(u"staff.hjt"_s); }
    QString clanPath() const { return m_dir->filePath(u"clan.hjt"_s); }
    QString capturePath() const { return QDir(working()).filePath(captureFileName.toString()); }
    QString backups() const { return QDir(working()).filePath(backupFolderName.toString()); }

    /// The staff base: the sword with a note of the player's, and a node of notes alone.
    QString baseText() const
    {
        return treePad(
            node(u"Оружие"_s, 0, {})
            + node(u"длинный меч"_s, 1, kSword + QStringList{u""_s, u"мой: брать на троллей"_s})
            + node(u"заметки"_s, 0, {u"купить зелье"_s}));
    }

    PreparedMerge prepare(const QString &other = QString(), bool fromCapture = false)
    {
        return prepareMerge(basePath(), other.isEmpty() ? clanPath() : other, working(),
                            fromCapture);
    }

    QStringList backupNames() const { return QDir(backups()).entryList(QDir::Files, QDir::Name); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(working()));
    }

    /// The staff base is written back in the encoding and with the line ends it was read in;
    /// what the merge did not touch keeps every byte.
    void encodingKept_data()
    {
        QTest::addColumn<QByteArray>("baseBytes");
        QTest::addColumn<int>("encoding");
        const QString text = baseText();
        QString lf = text;
        lf.replace(u"\r\n"_s, u"\n"_s);
        QTest::newRow("Windows-1251, CR LF") << cp1251(text) << int(TextEncoding::Ansi);
        QTest::newRow("UTF-8 with a mark")
            << QByteArray("\xEF\xBB\xBF" + text.toUtf8()) << int(TextEncoding::Utf8Bom);
        QTest::newRow("UTF-8 without a mark") << text.toUtf8() << int(TextEncoding::Utf8);
        QTest::newRow("Windows-1251, LF") << cp1251(lf) << int(TextEncoding::Ansi);
        QTest::newRow("UTF-16 LE with a mark")
            << encodeText(text, TextEncoding::Utf16LeBom) << int(TextEncoding::Utf16LeBom);
    }
    void encodingKept()
    {
        QFETCH(QByteArray, baseBytes);
        QFETCH(int, encoding);
        QVERIFY(writeBytes(basePath(), baseBytes));
        QVERIFY(writeBytes(
            clanPath(),
            cp1251(treePad(node(u"Броня"_s, 0, {}) + node(u"шлем стража"_s, 1, kHelmet)))));

        const PreparedMerge prepared = prepare();
        QCOMPARE(int(prepared.base.encoding), encoding);
        const MergeStep step = writeMerge(prepared, takeAll(prepared.plan), working());
        QVERIFY(step.result.changesText);
        const QByteArray after = fileBytes(basePath());
        QCOMPARE(after, step.baseAfter);
        const DecodedText decoded = decodeText(after);
        QCOMPARE(int(decoded.encoding), encoding);
        QCOMPARE(decoded.text, step.result.text);
        QVERIFY(decoded.text.contains(kHelmet.first()));
        // The player's nodes, untouched, as they were read, line ends and all.
        for (const TreePadNode &mine : treePadNodes(prepared.base.text))
            QVERIFY(decoded.text.contains(
                QStringView(prepared.base.text).sliced(mine.start, mine.end - mine.start)));
        QCOMPARE(step.baseBefore, baseBytes);
    }

    /// Before the base is written, its bytes as read go to a new backup; of that base's
    /// backups the last ten stay, and those of other bases are left alone.
    void backupIdenticalAndTenKept()
    {
        const QByteArray before = cp1251(baseText());
        QVERIFY(writeBytes(basePath(), before));
        QVERIFY(writeBytes(clanPath(), cp1251(treePad(node(u"шлем"_s, 0, kHelmet)))));
        QVERIFY(QDir().mkpath(backups()));
        // The backups of this base carry the mark of its folder; those of another base of the
        // same name elsewhere (or from before the marks) are not this base's to delete.
        const QString backupStem = backupStemOf(basePath());
        QStringList old;
        for (int k = 0; k < 11; ++k) {
            const QString name = backupStem + u".20200101-0000%1.hjt"_s.arg(k, 2, 10, QChar(u'0'));
            old.append(name);
            QVERIFY(writeBytes(QDir(backups()).filePath(name), "old"));
        }
        // Of one second, the one without a number is the older: here the last to go.
        old.insert(3, backupStem + u".20200101-000002-2.hjt"_s);
        QVERIFY(writeBytes(QDir(backups()).filePath(old.at(3)), "old"));
        QStringList others = {
            u"clan.20190101-000000.hjt"_s,      u"staff-old.20190101-000000.hjt"_s,
            u"staff.hjt.20190101-000000.hjt"_s, u"staff.notes.txt"_s,
            u"staff.2019010-000000.hjt"_s,      u"staff.20190101-000000-.hjt"_s,
            u"staff.20190101-000000x.hjt"_s,    u"staff.20190101_000000.hjt"_s,
            u"Staff.20190101-000000.hjt"_s};
        for (int k = 0; k < 11; ++k) {
            others.append(u"staff.20200101-0000%1.hjt"_s.arg(k, 2, 10, QChar(u'0')));
            others.append(u"staff-0badf00d.20200101-0000%1.hjt"_s.arg(k, 2, 10, QChar(u'0')));
        }
        for (const QString &name : others)
            QVERIFY(writeBytes(QDir(backups()).filePath(name), "other"));

        const PreparedMerge prepared = prepare();
        const MergeStep step = writeMerge(prepared, takeAll(prepared.plan), working());
        QVERIFY(QFileInfo(step.backupPath).fileName().startsWith(backupStem + u".20"_s));
        QCOMPARE(fileBytes(step.backupPath), before);

        QStringList expected = others + old.mid(old.size() - 9)
            + QStringList{QFileInfo(step.backupPath).fileName()};
        expected.sort();
        QCOMPARE(backupNames(), expected);
    }

    /// A backup whose name is taken (two merges in one second) gets a number.
    void backupNameTakenGetsNumber()
    {
        QVERIFY(writeBytes(basePath(), cp1251(baseText())));
        QVERIFY(writeBytes(clanPath(), cp1251(treePad(node(u"шлем"_s, 0, kHelmet)))));
        QVERIFY(QDir().mkpath(backups()));
        // This second and the next taken, so that the merge finds its second taken either way.
        const QDateTime now = QDateTime::currentDateTime();
        for (const QDateTime &time : {now, now.addSecs(1)})
            QVERIFY(writeBytes(QDir(backups()).filePath(backupStemOf(basePath()) + u'.'
                                                        + time.toString(u"yyyyMMdd-HHmmss"_s)
                                                        + u".hjt"_s),
                               "taken"));
        const PreparedMerge prepared = prepare();
        const MergeStep step = writeMerge(prepared, takeAll(prepared.plan), working());
        QVERIFY2(step.backupPath.endsWith(u"-2.hjt"_s), qPrintable(step.backupPath));
        QCOMPARE(fileBytes(step.backupPath), cp1251(baseText()));
        for (const QString &name : backupNames()) {
            if (!name.endsWith(u"-2.hjt"_s))
                QCOMPARE(fileBytes(QDir(backups()).filePath(name)), QByteArray("taken"));
        }
    }

    /// A merge that is refused (the base saved by another program meanwhile) leaves the
    /// backups as they were: no copy added, the oldest not deleted. Two bases of one name in
    /// different folders keep backups apart: merges into one never delete the other's.
    void backupsOnlyWithTheStep()
    {
        QVERIFY(writeBytes(basePath(), cp1251(baseText())));
        QVERIFY(writeBytes(clanPath(), cp1251(treePad(node(u"шлем"_s, 0, kHelmet)))));
        QVERIFY(QDir().mkpath(backups()));
        const QString stem = backupStemOf(basePath());
        for (int k = 0; k < keptBackups; ++k)
            QVERIFY(writeBytes(QDir(backups()).filePath(
                                   stem + u".20200101-0000%1.hjt"_s.arg(k, 2, 10, QChar(u'0'))),
                               "old"));
        const QStringList before = backupNames();
        for (int attempt = 0; attempt < 3; ++attempt) {
            const PreparedMerge prepared = prepare();
            QVERIFY(writeBytes(basePath(), cp1251(baseText() + node(u"новое"_s, 0, {}))));
            errorOf([&] { writeMerge(prepared, takeAll(prepared.plan), working()); });
            QVERIFY(writeBytes(basePath(), cp1251(baseText())));
        }
        QCOMPARE(backupNames(), before);

        // Another «staff.hjt» in another folder, merged into eleven times.
        const QString otherFolder = m_dir->filePath(u"второй"_s);
        QVERIFY(QDir().mkpath(otherFolder));
        const QString otherBase = otherFolder + u"/staff.hjt"_s;
        QVERIFY(backupStemOf(otherBase) != stem);
        QVERIFY(writeBytes(otherBase, cp1251(baseText())));
        for (int k = 0; k <= keptBackups; ++k) {
            // Each time the clan has an item new to the base.
            QVERIFY(writeBytes(
                clanPath(),
                cp1251(treePad(
                    node(u"шлем"_s, 0, {u"Предмет 'шлем %1', Тип предмета: БРОНЯ"_s.arg(k)})))));
            const PreparedMerge prepared = prepareMerge(otherBase, clanPath(), working(), false);
            writeMerge(prepared, takeAll(prepared.plan), working());
        }
        for (const QString &name : before)
            QVERIFY2(backupNames().contains(name), qPrintable(name));
        const QStringList all = backupNames();
        QCOMPARE(std::count_if(
                     all.cbegin(), all.cend(),
                     [&](const QString &name) { return name.startsWith(backupStemOf(otherBase)); }),
                 qsizetype(keptBackups));
    }

#ifdef Q_OS_UNIX
    /// A read-only base merged by an administrator stays read-only.
    void readOnlyBaseStaysReadOnly()
    {
        if (::geteuid() != 0)
            QSKIP("only an administrator writes a read-only file");
        QVERIFY(writeBytes(basePath(), cp1251(baseText())));
        QVERIFY(writeBytes(clanPath(), cp1251(treePad(node(u"шлем"_s, 0, kHelmet)))));
        QVERIFY(QFile::setPermissions(basePath(),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const PreparedMerge prepared = prepare();
        const MergeStep step = writeMerge(prepared, takeAll(prepared.plan), working());
        QVERIFY(step.baseAfter != step.baseBefore);
        QCOMPARE(fileBytes(basePath()), step.baseAfter);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(basePath()).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0444);
    }
#endif

    /// The base changed after it was read for the merge (an outliner saved it): nothing is
    /// written over it, and neither the stored copy nor anything else is written.
    void refusedWhenBaseChanged_data()
    {
        QTest::addColumn<QByteArray>("changed");
        QTest::addColumn<bool>("keepTime");
        const QByteArray read = cp1251(baseText());
        QByteArray sameSize = read;
        sameSize[sameSize.indexOf(cp1251(u"купить"_s))] = 'K';
        QTest::newRow("a node added") << read + cp1251(node(u"новое"_s, 0, {})) << false;
        QTest::newRow("one byte, same size and time") << sameSize << true;
        QTest::newRow("removed") << QByteArray() << false;
    }
    void refusedWhenBaseChanged()
    {
        QFETCH(QByteArray, changed);
        QFETCH(bool, keepTime);
        QVERIFY(writeBytes(basePath(), cp1251(baseText())));
        QVERIFY(writeBytes(clanPath(), cp1251(treePad(node(u"шлем"_s, 0, kHelmet)))));
        const PreparedMerge prepared = prepare();

        const QDateTime time = QFileInfo(basePath()).lastModified();
        if (changed.isEmpty()) {
            QVERIFY(QFile::remove(basePath()));
        } else {
            QVERIFY(writeBytes(basePath(), changed));
            if (keepTime) {
                QFile file(basePath());
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
            }
        }
        const QString error = errorOf(
            [&] { writeMerge(prepared, takeAll(prepared.plan), working()); });
        QVERIFY2(
            error.startsWith(
                u"Cannot create file \"%1\". базу изменила другая программа"_s.arg(basePath())),
            qPrintable(error));
        QCOMPARE(QFileInfo::exists(basePath()), !changed.isEmpty());
        QCOMPARE(fileBytes(basePath()), changed);
        QVERIFY(!QFileInfo::exists(storedCopyPath(working(), clanPath())));
        QVERIFY(!QFileInfo::exists(declinedRecordsPath(working(), clanPath())));
    }

    /// A character the base's encoding lacks stops the merge before anything is written,
    /// naming the item and the character; a base that can hold it takes it.
    void unwritableCharacter_data()
    {
        QTest::addColumn<QByteArray>("baseBytes");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("error");
        const QString text = baseText();
        QTest::newRow("Windows-1251 base")
            << cp1251(text) << u"✓"_s
            << u"знака «✓» (U+2713) в предмете «шлем стража» нет в кодировке Windows-1251, в "
               u"которой записана база; ничего не записано, база не изменена"_s;
        QTest::newRow("Windows-1251 base, a character beyond U+FFFF")
            << cp1251(text) << u"🗡"_s
            << u"знака «🗡» (U+1F5E1) в предмете «шлем стража» "
               u"нет "
               u"в "
               u"кодировке "
               u"Windows-1251, "
               u"в "
               u"которой записана база; ничего не записано, база не изменена"_s;
        QTest::newRow("UTF-8 base")
            << QByteArray("\xEF\xBB\xBF" + text.toUtf8()) << u"🗡"_s << QString();
    }
    void unwritableCharacter()
    {
        QFETCH(QByteArray, baseBytes);
        QFETCH(QString, mark);
        QFETCH(QString, error);
        QVERIFY(writeBytes(basePath(), baseBytes));
        const QString line = mark + u" проверено кланом"_s;
        const QString theirs = treePad(node(u"шлем стража"_s, 0, kHelmet + QStringList{line}));
        QVERIFY(writeBytes(clanPath(), "\xEF\xBB\xBF" + theirs.toUtf8()));
        const QHash<QString, QByteArray> before = folderBytes(m_dir->path());

        const PreparedMerge prepared = prepare();
        const QString message = errorOf(
            [&] { writeMerge(prepared, takeAll(prepared.plan), working()); });
        if (error.isEmpty()) {
            QCOMPARE(message, QString());
            QVERIFY(decodeText(fileBytes(basePath())).text.contains(line));
            return;
        }
        QCOMPARE(message, cannotCreateFileMessage(basePath(), error));
        QCOMPARE(folderBytes(m_dir->path()), before); // no backup, no stored copy
    }

    /// The stored copy is the other file byte for byte, and the declined records the
    /// program's own UTF-8 file; the next merge of that file reads both: it is worked out
    /// three ways, and a record declined before is not offered again.
    void storedCopyAndDeclinedUsedNextTime()
    {
        QVERIFY(writeBytes(basePath(),
                           cp1251(treePad(node(u"Вещи"_s, 0, {}) + node(u"меч"_s, 1, kSword)
                                          + node(u"шлем"_s, 1, kHelmet)))));
        const QByteArray clan = "\xEF\xBB\xBF"
            + treePad(node(u"меч"_s, 0, kSwordTheirs) + node(u"шлем"_s, 0, kHelmet)
                      + node(u"кольцо"_s, 0, kRing))
                  .toUtf8();
        QVERIFY(writeBytes(clanPath(), clan));

        const PreparedMerge first = prepare();
        QVERIFY(!first.plan.threeWay);
        // The sword's conflict kept as mine, the ring taken.
        const MergeStep firstStep = writeMerge(
            first,
            choicesOf(first.plan,
                      {{u"длинный меч"_s, MergeChoice::KeepMine},
                       {u"кольцо ветра"_s, MergeChoice::TakeTheirs}}),
            working());
        QCOMPARE(fileBytes(storedCopyPath(working(), clanPath())), clan);
        const QByteArray declined = fileBytes(declinedRecordsPath(working(), clanPath()));
        QVERIFY(declined.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(decodeText(declined).text, firstStep.result.declined.text());
        QVERIFY(firstStep.result.declined.find(u"длинный меч"));

        // Meanwhile the clan improved the helmet, which the player never changed.
        const QByteArray clanLater = "\xEF\xBB\xBF"
            + treePad(node(u"меч"_s, 0, kSwordTheirs) + node(u"шлем"_s, 0, kHelmetTheirs)
                      + node(u"кольцо"_s, 0, kRing))
                  .toUtf8();
        QVERIFY(writeBytes(clanPath(), clanLater));
        const PreparedMerge second = prepare();
        QVERIFY(second.plan.threeWay);
        QCOMPARE(second.declined, firstStep.result.declined);
        const auto helmet = std::find_if(
            second.plan.items.cbegin(), second.plan.items.cend(),
            [](const MergeItem &item) { return item.name == u"шлем стража"_s; });
        QVERIFY(helmet != second.plan.items.cend());
        QCOMPARE(helmet->group, MergeGroup::ChangedByThem);
        QCOMPARE(helmet->stored, kHelmet);
    }

    /// A merge that changes nothing in the base writes neither it nor a backup, but keeps
    /// the stored copy and the declined records; its undo takes those back.
    void nothingToChangeWritesNoBase()
    {
        QVERIFY(writeBytes(basePath(), cp1251(baseText())));
        QVERIFY(writeBytes(clanPath(), cp1251(treePad(node(u"меч"_s, 0, kSwordTheirs)))));
        const QDateTime time = QFileInfo(basePath()).lastModified();
        const QHash<QString, QByteArray> before = folderBytes(m_dir->path());
        const PreparedMerge prepared = prepare();
        const MergeStep step = writeMerge(
            prepared, choicesOf(prepared.plan, {{u"длинный меч"_s, MergeChoice::KeepMine}}),
            working());
        QVERIFY(!step.result.changesText);
        QVERIFY(step.backupPath.isEmpty());
        QCOMPARE(step.baseAfter, step.baseBefore);
        QVERIFY(!QFileInfo::exists(backups()));
        QCOMPARE(QFileInfo(basePath()).lastModified(), time);
        QCOMPARE(fileBytes(storedCopyPath(working(), clanPath())), fileBytes(clanPath()));
        QVERIFY(QFileInfo::exists(declinedRecordsPath(working(), clanPath())));

        undoMerge(step, working());
        QCOMPARE(folderBytes(m_dir->path()), before);
    }

    /// A stored copy that cannot be read is as none: the merge is worked out two ways.
    void brokenStoredCopyIsNone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a TreePad file") << u"text"_s;
        QTest::newRow("a folder") << u"folder"_s;
        QTest::newRow("a socket") << u"socket"_s;
    }
    void brokenStoredCopyIsNone()
    {
        QFETCH(QString, kind);
        QVERIFY(writeBytes(basePath(), cp1251(baseText())));
        QVERIFY(writeBytes(clanPath(), cp1251(treePad(node(u"меч"_s, 0, kSwordTheirs)))));
        const QString stored = storedCopyPath(working(), clanPath());
        QVERIFY(QDir().mkpath(QFileInfo(stored).path()));
        std::unique_ptr<faults::Scenery> scenery;
        if (kind == u"text") {
            QVERIFY(writeBytes(stored, cp1251(u"половина файла без заголовка"_s)));
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkpath(stored));
        } else {
#ifdef Q_OS_UNIX
            auto socket = std::make_unique<faults::SocketFile>(stored);
            if (!socket->bound())
                QSKIP("no Unix socket here");
            scenery = std::move(socket);
#else
            QSKIP("no Unix sockets");
#endif
        }
        const PreparedMerge prepared = prepare();
        QVERIFY(!prepared.plan.threeWay);
        QCOMPARE(prepared.plan.items.size(), 1);
        QCOMPARE(prepared.plan.items.first().group, MergeGroup::Conflict);
    }

    /// Which lines leave the capture file with a moved record: the record's, never a line
    /// the player wrote there; a node left with nothing and no child goes, and a file left
    /// with nothing but its empty root goes too.
    void moveOut_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("moved");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("removesFile");
        const QString ring = node(u"кольцо ветра"_s, 1, kRing);
        QTest::newRow("notes above and below the record stay")
            << captureText(node(u"длинный меч"_s, 1,
                                QStringList{u"взят в крепости"_s} + kSword
                                    + QStringList{u""_s, u"хорош против троллей"_s})
                           + ring)
            << QStringList{u"длинный меч"_s}
            << captureText(node(u"длинный меч"_s, 1,
                                {u"взят в крепости"_s, u""_s, u"хорош против троллей"_s})
                           + ring)
            << false;
        QTest::newRow("a node of the record alone goes")
            << captureText(node(u"длинный меч"_s, 1, kSword + QStringList{u"  "_s}) + ring)
            << QStringList{u"длинный меч"_s} << captureText(ring) << false;
        QTest::newRow("an emptied node with a child of the player's stays")
            << captureText(node(u"длинный меч"_s, 1, kSword)
                           + node(u"где взять"_s, 2, {u"у стража"_s}) + ring)
            << QStringList{u"длинный меч"_s}
            << captureText(node(u"длинный меч"_s, 1, {}) + node(u"где взять"_s, 2, {u"у стража"_s})
                           + ring)
            << false;
        QTest::newRow("an emptied node whose only child moved too goes")
            << captureText(node(u"длинный меч"_s, 1, kSword) + node(u"шлем стража"_s, 2, kHelmet)
                           + ring)
            << QStringList{u"длинный меч"_s, u"шлем стража"_s} << captureText(ring) << false;
        QTest::newRow("one of two records of a node")
            << captureText(node(u"вещи"_s, 1, kSword + QStringList{u""_s} + kHelmet) + ring)
            << QStringList{u"шлем стража"_s}
            << captureText(node(u"вещи"_s, 1, kSword + QStringList{u""_s}) + ring) << false;
        QTest::newRow("a record not there: nothing changes")
            << captureText(ring) << QStringList{u"длинный меч"_s} << captureText(ring) << false;
        QTest::newRow("everything moved: the file goes")
            << captureText(node(u"длинный меч"_s, 1, kSword) + ring)
            << QStringList{u"длинный меч"_s, u"кольцо ветра"_s} << captureText(QString()) << true;
        QTest::newRow("everything moved but the player's root title: the file stays")
            << treePad(node(u"Мои находки"_s, 0, {}) + node(u"длинный меч"_s, 1, kSword))
            << QStringList{u"длинный меч"_s} << treePad(node(u"Мои находки"_s, 0, {})) << false;
    }
    void moveOut()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, moved);
        QFETCH(QString, after);
        QFETCH(bool, removesFile);
        WrittenRecords written;
        written.set(u"длинный меч"_s, kSword);
        written.set(u"кольцо ветра"_s, kRing);
        QList<MovedRecord> records;
        for (const QString &name : moved)
            records.append({name, QStringList()});
        const MoveOutPlan plan = planMoveOut(before, records, written);
        QCOMPARE(plan.text, after);
        QCOMPARE(plan.changesFile, after != before);
        QCOMPARE(plan.removesFile, removesFile);
        for (const QString &name : moved)
            QVERIFY(!plan.written.find(name));
        QCOMPARE(bool(plan.written.find(u"кольцо ветра"_s)),
                 !removesFile && !moved.contains(u"кольцо ветра"_s));
    }

    /// A record that moved with a note the player typed inside it (no blank line between)
    /// takes exactly the lines that moved: a note written after the merge read the file stays.
    void moveOutTakesTheLinesThatMoved()
    {
        const QStringList moved = kSword + QStringList{u"мой: продать"_s};
        const QString before = captureText(
            node(u"длинный меч"_s, 1, kSword + QStringList{u"мой: продать"_s}));
        const MoveOutPlan plan = planMoveOut(before, {{u"длинный меч"_s, kSword}},
                                             WrittenRecords());
        QCOMPARE(plan.text, captureText(node(u"длинный меч"_s, 1, {u"мой: продать"_s})));
        QCOMPARE(planMoveOut(before, {{u"длинный меч"_s, moved}}, WrittenRecords()).text,
                 captureText(QString()));
    }

    /// From the capture file, the items taken into the base leave it and its written records
    /// in the same step; the player's notes and the items kept stay; the stored copy is the
    /// capture file as it is left. Undo puts every file back byte for byte.
    void captureItemsLeaveAndUndo_data()
    {
        QTest::addColumn<bool>("ringTaken");
        QTest::newRow("a conflict kept, a note: the file stays") << false;
        QTest::newRow("everything taken, no note: the file goes") << true;
    }
    void captureItemsLeaveAndUndo()
    {
        QFETCH(bool, ringTaken);
        const QString base = treePad(node(u"Вещи"_s, 0, {}) + node(u"кольцо"_s, 1, kRing));
        QVERIFY(writeBytes(basePath(), cp1251(base)));
        const QStringList note = ringTaken ? QStringList()
                                           : QStringList{u""_s, u"хорош против троллей"_s};
        const QString capture = captureText(node(u"длинный меч"_s, 1, kSword + note)
                                            + node(u"шлем стража"_s, 1, kHelmet)
                                            + node(u"кольцо ветра"_s, 1, kRingTheirs));
        QVERIFY(writeBytes(capturePath(), cp1251(capture)));
        WrittenRecords written;
        for (const QStringList &record : {kSword, kHelmet, kRingTheirs})
            written.set(identifyHeaderName(record.first()).toString(), record);
        const QByteArray writtenBytes = encodeText(written.text(), TextEncoding::Utf8Bom);
        QVERIFY(writeBytes(writtenRecordsPath(capturePath()), writtenBytes));
        const QHash<QString, QByteArray> before = folderBytes(m_dir->path());

        const PreparedMerge prepared = prepare(capturePath(), true);
        const MergeStep step = writeMerge(
            prepared,
            choicesOf(
                prepared.plan,
                {{u"длинный меч"_s, MergeChoice::TakeTheirs},
                 {u"шлем стража"_s, MergeChoice::TakeTheirs},
                 {u"кольцо ветра"_s, ringTaken ? MergeChoice::TakeTheirs : MergeChoice::KeepMine}}),
            working());
        QCOMPARE(step.capturePath, capturePath());
        QCOMPARE(step.captureBefore, cp1251(capture));
        QCOMPARE(step.captureAfter, fileBytes(capturePath()));
        if (ringTaken) {
            QVERIFY(!QFileInfo::exists(capturePath()));
            QVERIFY(!QFileInfo::exists(writtenRecordsPath(capturePath())));
            QCOMPARE(fileBytes(storedCopyPath(working(), capturePath())),
                     cp1251(captureText(QString())));
        } else {
            const QString left = captureText(
                node(u"длинный меч"_s, 1, {u""_s, u"хорош против троллей"_s})
                + node(u"кольцо ветра"_s, 1, kRingTheirs));
            QCOMPARE(fileBytes(capturePath()), cp1251(left));
            WrittenRecords ringOnly;
            ringOnly.set(u"кольцо ветра"_s, kRingTheirs);
            QCOMPARE(WrittenRecords::fromText(
                         decodeText(fileBytes(writtenRecordsPath(capturePath()))).text),
                     ringOnly);
            QCOMPARE(fileBytes(storedCopyPath(working(), capturePath())), cp1251(left));
            // The next merge of the capture file takes the moved items for the player's own,
            // not for items the capture file deleted.
            const PreparedMerge next = prepare(capturePath(), true);
            QVERIFY(next.plan.threeWay);
            QCOMPARE(next.plan.totals.deletedByThem, 0);
            QCOMPARE(next.plan.totals.mineOnly, 2);
        }
        QVERIFY(decodeText(fileBytes(basePath())).text.contains(kHelmet.first()));

        undoMerge(step, working());
        QHash<QString, QByteArray> undone = folderBytes(m_dir->path());
        // The backup stays: it is the player's to keep.
        QCOMPARE(undone.take(u"work/backups/"_s + QFileInfo(step.backupPath).fileName()),
                 cp1251(base));
        QCOMPARE(undone, before);
    }

    /// Undo of a merge from a clan's base: the base and the program's files as before, the
    /// stored copy too, though a later merge wrote it again.
    void undoRestoresTheBase()
    {
        QVERIFY(writeBytes(basePath(), cp1251(baseText())));
        QVERIFY(writeBytes(
            clanPath(),
            cp1251(treePad(node(u"меч"_s, 0, kSwordTheirs) + node(u"шлем"_s, 0, kHelmet)))));
        // An earlier merge's stored copy, which the undo must bring back.
        QVERIFY(QDir().mkpath(QDir(working()).filePath(mergeFolderName.toString())));
        const QByteArray earlier = cp1251(treePad(node(u"меч"_s, 0, kSword)));
        QVERIFY(writeBytes(storedCopyPath(working(), clanPath()), earlier));
        const QHash<QString, QByteArray> before = folderBytes(m_dir->path());

        const PreparedMerge prepared = prepare();
        QVERIFY(prepared.plan.threeWay);
        const MergeStep step = writeMerge(prepared, takeAll(prepared.plan), working());
        QVERIFY(fileBytes(basePath()) != step.baseBefore);
        QVERIFY(fileBytes(storedCopyPath(working(), clanPath())) != earlier);
        // A later merge of the clan's base that changed nothing in the base wrote the stored
        // copy again: the undo brings back the one from before, which matches the base.
        QVERIFY(writeBytes(storedCopyPath(working(), clanPath()),
                           cp1251(treePad(node(u"шлем"_s, 0, kHelmetTheirs)))));
        undoMerge(step, working());
        QHash<QString, QByteArray> undone = folderBytes(m_dir->path());
        undone.remove(u"work/backups/"_s + QFileInfo(step.backupPath).fileName());
        QCOMPARE(undone, before);
    }

    /// A file changed since the merge is never overwritten by its undo: nothing changes, and
    /// the message names the backup to restore the base from.
    void undoRefusedAfterLaterEdit_data()
    {
        QTest::addColumn<QString>("edited");
        QTest::newRow("base edited") << u"base"_s;
        QTest::newRow("base removed") << u"base removed"_s;
        QTest::newRow("capture file edited") << u"capture"_s;
        QTest::newRow("capture file made again") << u"capture made"_s;
    }
    void undoRefusedAfterLaterEdit()
    {
        QFETCH(QString, edited);
        QVERIFY(writeBytes(basePath(), cp1251(baseText())));
        const bool allMoved = edited == u"capture made";
        const QString capture = captureText(
            node(u"шлем стража"_s, 1, kHelmet)
            + (allMoved ? QString() : node(u"кольцо"_s, 1, kRingTheirs)));
        QVERIFY(writeBytes(capturePath(), cp1251(capture)));
        const PreparedMerge prepared = prepare(capturePath(), true);
        const MergeStep step = writeMerge(prepared,
                                          choicesOf(prepared.plan,
                                                    {{u"шлем стража"_s, MergeChoice::TakeTheirs},
                                                     {u"кольцо ветра"_s, MergeChoice::KeepMine}}),
                                          working());
        QCOMPARE(QFileInfo::exists(capturePath()), !allMoved);

        QString changedPath = basePath();
        if (edited == u"base") {
            QVERIFY(writeBytes(basePath(), step.baseAfter + cp1251(node(u"новое"_s, 0, {}))));
        } else if (edited == u"base removed") {
            QVERIFY(QFile::remove(basePath()));
        } else {
            changedPath = capturePath();
            QVERIFY(writeBytes(capturePath(), cp1251(captureText(node(u"перо"_s, 1, {})))));
        }
        const QHash<QString, QByteArray> before = folderBytes(m_dir->path());
        const QString error = errorOf([&] { undoMerge(step, working()); });
        QVERIFY2(error.startsWith(u"Cannot create file \"%1\". "_s.arg(changedPath)),
                 qPrintable(error));
        QVERIFY2(error.contains(u"после объединения"_s), qPrintable(error));
        QVERIFY2(error.endsWith(u"База до объединения сохранена в «%1»"_s.arg(step.backupPath)),
                 qPrintable(error));
        QCOMPARE(folderBytes(m_dir->path()), before);
    }

    /// Files that cannot be merged are refused before anything is planned.
    void refusals_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QByteArray>("otherBytes");
        QTest::addColumn<QString>("refusedPath");
        QTest::addColumn<QString>("reason");
        const QString notTreePad =
            u"это не файл TreePad: его первая строка не «<Treepad version …>»"_s;
        const QString same = u"это тот же файл, что и база, в которую идёт объединение"_s;
        QTest::newRow("other not TreePad")
            << u"clan.hjt"_s << cp1251(u"Предмет 'меч', Тип предмета: ОРУЖИЕ\r\n"_s)
            << u"clan.hjt"_s << notTreePad;
        // Sparse: no byte of it is on the disk.
        QTest::newRow("other too large")
            << u"clan.hjt"_s << QByteArray("<Treepad version 3.0>\r\n") << u"clan.hjt"_s
            << u"файл слишком большой (больше 256 МБ)"_s;
        QTest::newRow("other missing")
            << u"gone.hjt"_s << QByteArray() << u"gone.hjt"_s << QString();
        QTest::newRow("other empty")
            << u"clan.hjt"_s << QByteArray() << u"clan.hjt"_s << notTreePad;
        QTest::newRow("base not TreePad")
            << u"clan.hjt"_s << QByteArray("base") << u"staff.hjt"_s << notTreePad;
        QTest::newRow("the base itself")
            << u"staff.hjt"_s << QByteArray() << u"staff.hjt"_s << same;
        QTest::newRow("another path to the base")
            << u"sub/../staff.hjt"_s << QByteArray() << u"sub/../staff.hjt"_s << same;
        QTest::newRow("a link to the base")
            << u"link.hjt"_s << QByteArray() << u"link.hjt"_s << same;
        QTest::newRow("a hard link to the base")
            << u"hard.hjt"_s << QByteArray() << u"hard.hjt"_s << same;
    }
    void refusals()
    {
        QFETCH(QString, other);
        QFETCH(QByteArray, otherBytes);
        QFETCH(QString, refusedPath);
        QFETCH(QString, reason);
        const bool baseBroken = QByteArray(QTest::currentDataTag()).startsWith("base");
        QVERIFY(writeBytes(basePath(), baseBroken ? otherBytes : cp1251(baseText())));
        if (other == u"clan.hjt"_s)
            QVERIFY(writeBytes(clanPath(), baseBroken ? cp1251(baseText()) : otherBytes));
        if (QByteArray(QTest::currentDataTag()).endsWith("too large"))
            QVERIFY(QFile::resize(clanPath(), maxCaptureFileBytes + 1));
        QVERIFY(QDir().mkpath(m_dir->filePath(u"sub"_s)));
#ifdef Q_OS_UNIX
        if (other == u"link.hjt"_s)
            QVERIFY(QFile::link(basePath(), m_dir->filePath(other)));
        if (other == u"hard.hjt"_s)
            QCOMPARE(::link(QFile::encodeName(basePath()).constData(),
                            QFile::encodeName(m_dir->filePath(other)).constData()),
                     0);
#else
        // Windows makes a shell shortcut of QFile::link, a file of its own, not a link.
        if (other == u"hard.hjt"_s || other == u"link.hjt"_s)
            QSKIP("links made here only on Unix");
#endif
        const QString error = errorOf(
            [&] { prepareMerge(basePath(), m_dir->filePath(other), working(), false); });
        if (reason.isEmpty()) // the system's words
            QVERIFY2(
                error.startsWith(cannotOpenFileMessage(m_dir->filePath(refusedPath), QString())),
                qPrintable(error));
        else
            QCOMPARE(error, cannotOpenFileMessage(m_dir->filePath(refusedPath), reason));
        QVERIFY(!QFileInfo::exists(QDir(working()).filePath(mergeFolderName.toString())));
    }

    /// A read asked to stop ends without a result.
    void stopped()
    {
        QVERIFY(writeBytes(basePath(), cp1251(baseText())));
        QVERIFY(writeBytes(clanPath(), cp1251(treePad(node(u"меч"_s, 0, kSword)))));
        StopSource source;
        source.requestStop();
        QVERIFY_THROWS_EXCEPTION(
            ReadStopped, prepareMerge(basePath(), clanPath(), working(), false, source.token()));
    }

    /// A file of the merge that cannot be written: before the base is written nothing
    /// changes; after it, the base and every file written are put back, and the message says
    /// why and that the base is back.
    void failedWritePutsBack_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("failingPath");
        QTest::newRow("no backups folder (a file in its place)")
            << u"backups file"_s << u"backups"_s;
        QTest::newRow("backups on a full disk") << u"backups full"_s << u"backups"_s;
        QTest::newRow("no merge folder (a file in its place)") << u"merge file"_s << u"merge"_s;
        QTest::newRow("capture file changed after reading")
            << u"capture changed"_s << captureFileName.toString();
    }
    void failedWritePutsBack()
    {
        QFETCH(QString, fault);
        QFETCH(QString, failingPath);
        QVERIFY(writeBytes(basePath(), cp1251(baseText())));
        const QString capture = captureText(node(u"шлем стража"_s, 1, kHelmet)
                                            + node(u"кольцо"_s, 1, kRingTheirs));
        QVERIFY(writeBytes(capturePath(), cp1251(capture)));
        const QString failing = QDir(working()).filePath(failingPath);
        std::unique_ptr<faults::Scenery> scenery;
        QString systemReason;
        if (fault.endsWith(u" file"_s)) {
            QVERIFY(writeBytes(failing, "not a folder"));
        }
        const PreparedMerge prepared = prepare(capturePath(), true);
        if (fault == u"capture changed")
            QVERIFY(writeBytes(capturePath(), cp1251(capture + node(u"перо"_s, 1, {}))));
        const QHash<QString, QByteArray> before = folderBytes(m_dir->path());
        if (fault == u"backups full") {
#ifdef Q_OS_UNIX
            QVERIFY(QDir().mkpath(failing));
            scenery = faults::makeFullFolder(failing, []{}, &systemReason);
#else
            QSKIP("a full disk is made here only on Unix");
#endif
        }

        const QString error = errorOf([&] {
            writeMerge(prepared,
                       choicesOf(prepared.plan, {{u"шлем стража"_s, MergeChoice::TakeTheirs}}),
                       working());
        });
        scenery.reset();
        QVERIFY2(error.startsWith(u"Cannot create file \"%1"_s.arg(failing)), qPrintable(error));
        // A full disk is seen before anything is written, or told with the system's reason.
        if (!systemReason.isEmpty())
            QVERIFY2(error.contains(systemReason) || error.contains(u"не хватает места"_s),
                     qPrintable(error));
        // Nothing was written, not even the backup: every file is as it was.
        const QHash<QString, QByteArray> after = folderBytes(m_dir->path());
        QCOMPARE(after, before);
    }
};

QTEST_GUILESS_MAIN(TestMergeFiles)
#include "tst_mergefiles.moc"
