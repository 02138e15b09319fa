#include "base/lore.h"
#include "base/recorddiff.h"
#include "base/recordmerge.h"
#include "base/staffbase.h"
#include "capture/capturefile.h"
#include "capture/identifypaste.h"
#include "cp1251.h"
#include "faultinjection.h"
#include "text/error.h"
#include "treepad/treepad.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QStringList kSword = {
    u"Предмет 'длинный меч', Тип предмета: Оружие"_s,
    u"Вн  Ва  Сл"_s,
    u"Оценка: 9, 8, 4"_s,
    u"Оружейное умение: Длинные лезвия"_s,
    u"мин.уровень 12"_s,
    u"Модификаторы :"_s,
    u"попадание +3"_s,
};
const QStringList kSwordNew = {
    u"Предмет 'длинный меч', Тип предмета: Оружие"_s,
    u"Вн  Ва  Сл"_s,
    u"Оценка: 9, 8, 5"_s,
    u"Оружейное умение: Длинные лезвия"_s,
    u"мин.уровень 12"_s,
    u"Модификаторы :"_s,
    u"попадание +4"_s,
};
const QStringList kHelmet = {
    u"Предмет 'шлем стража', Тип предмета: Броня"_s,
    u"Вы можете одеть это на голову."_s,
    u"мин.уровень 10"_s,
};
const QStringList kSetNew = {
    u"Предмет 'кольцо ветра', Тип предмета: Броня"_s,
    u"Предметы набора: кольцо ветра, амулет ветра"_s,
    u"мин.уровень 22"_s,
};
const QStringList kRing = {
    u"Предмет 'кольцо ветра', Тип предмета: Броня"_s,
    u"мин.уровень 20"_s,
};

IdentifiedRecord recordOf(const QStringList &lines)
{
    return {identifyHeaderName(lines.first()).toString(), lines};
}

/// Captures records with a staff base that holds `staff` (when not empty) and nothing else.
CaptureOutcome capture(const QString &path, const QList<QStringList> &records,
                       const QStringList &staff = {})
{
    QList<IdentifiedRecord> identified;
    for (const QStringList &lines : records)
        identified.append(recordOf(lines));
    return captureRecords(path, identified, [&staff](QStringView name) {
        return !staff.isEmpty() && sameItemName(identifyHeaderName(staff.first()), name)
            ? staff
            : QStringList();
    });
}

/// The capture file's text with the root node and one item node.
QString fileWith(const QString &itemNodes)
{
    return u"<Treepad version 3.0>\r\ndt=Text\r\n<node>\r\nОпознанные предметы\r\n0\r\n"
           u"<end node> 5P9i0s8y19Z\r\n"_s
        + itemNodes;
}

QString crlf(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + u"\r\n"_s;
    return text;
}

QString itemNode(const QString &title, const QStringList &lines)
{
    return u"dt=Text\r\n<node>\r\n"_s + title + u"\r\n1\r\n"_s + crlf(lines)
        + u"<end node> 5P9i0s8y19Z\r\n"_s;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

/// Records of a cut, one line each record: its lines joined by " | ".
QStringList shown(const IdentifyPaste &paste)
{
    QStringList records;
    for (const IdentifiedRecord &record : paste.records)
        records.append(record.name + u": "_s + record.lines.join(u" | "_s));
    return records;
}

} // namespace

class TestCapture : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(captureFileName.toString()); }

private slots:
    void init()
    {
        QFile::remove(path());
        QFile::remove(writtenRecordsPath(path()));
    }

    void cutPaste_data()
    {
        QTest::addColumn<QString>("paste");
        QTest::addColumn<QStringList>("records");
        const QString header = u"Предмет 'длинный меч', Тип предмета: Оружие"_s;
        QTest::newRow("echo and prompt around, CR LF, trailing blanks")
            << u"123H 80M 400V Вых:СЮ> опознать меч\r\nВы узнали следующее:\r\n"_s + header
                + u"   \r\nВн  Ва  \r\nмин.уровень 12\t\r\n\r\n<123H 456M 789V>\r\n"_s
            << QStringList{u"длинный меч: "_s + header + u" | Вн  Ва | мин.уровень 12"_s};
        QTest::newRow("two records back to back, LF, ended by a prompt")
            << header
                + u"\nмин.уровень 12\nПредмет 'перо', Тип предмета: Обычный\nлёгкое\n"
                  u"123H 80M 400V Вых:СЮ>\nещё строка\n"_s
            << QStringList{u"длинный меч: "_s + header + u" | мин.уровень 12"_s,
                           u"перо: Предмет 'перо', Тип предмета: Обычный | лёгкое"_s};
        QTest::newRow("blank line ends a record, the next header starts one")
            << header
                + u"\r\nмин.уровень 12\r\n  \r\nчужой текст\r\nПредмет 'перо', Тип "
                  u"предмета: Обычный\r"_s
            << QStringList{u"длинный меч: "_s + header + u" | мин.уровень 12"_s,
                           u"перо: Предмет 'перо', Тип предмета: Обычный"_s};
        QTest::newRow("a header alone") << header << QStringList{u"длинный меч: "_s + header};
        QTest::newRow("a line naming an item inside a record is no header")
            << header + u"\r\nПредмет нельзя продать.\r\n"_s
            << QStringList{u"длинный меч: "_s + header + u" | Предмет нельзя продать."_s};
        QTest::newRow("a header not at the line start is not one")
            << u"  "_s + header + u"\r\nмин.уровень 12\r\n"_s << QStringList();
        QTest::newRow("no header")
            << u"123H 80M 400V Вых:СЮ> опознать меч\r\nУ вас нет этого.\r\n"_s << QStringList();
        QTest::newRow("empty") << QString() << QStringList();
    }
    void cutPaste()
    {
        QFETCH(QString, paste);
        QFETCH(QStringList, records);
        const IdentifyPaste cut = cutIdentifyPaste(paste);
        QCOMPARE(shown(cut), records);
        QCOMPARE(cut.reason.isEmpty(), !records.isEmpty());
    }

    void promptLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("in brackets") << u"<123H 456M 789V>"_s << true;
        QTest::newRow("with exits") << u"123H 80M 400V Вых:СЮ>"_s << true;
        QTest::newRow("with the command echo") << u"123H 80M 400V Вых:СЮ> опознать меч"_s << true;
        QTest::newRow("level line") << u"мин.уровень 12"_s << false;
        QTest::newRow("ratings") << u"Оценка: 9, 8"_s << false;
        QTest::newRow("number and letter without >") << u"2D6 урона"_s << false;
        QTest::newRow("digits without a letter") << u"<123 456>"_s << false;
    }
    void promptLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, prompt);
        QCOMPARE(isPromptLine(line), prompt);
    }

    /// A new capture file: TreePad's layout in Windows-1251 with CR LF, which the staff base
    /// reader reads as a base of its own.
    void newFileIsTreePad()
    {
        const CaptureOutcome result = capture(path(), {kSword});
        QCOMPARE(result.items.first().outcome, CapturedItem::Outcome::Added);
        QCOMPARE(result.items.first().previousFrom, CapturedItem::Previous::None);
        const QString expected = fileWith(itemNode(u"длинный меч"_s, kSword));
        QCOMPARE(fileBytes(path()), cp1251(expected));
        QCOMPARE(result.fileText, expected);

        const StaffBaseLoad load = LoadStaffBase(path());
        QCOMPARE(load.index.size(), 1);
        QCOMPARE(load.index.row(0),
                 (ItemIndexRow{u"длинный меч"_s, u"12"_s, u"Вн Ва Сл"_s, u"9 8 4"_s}));
        QCOMPARE(CollectLoreLines(u"длинный меч"_s, load.lines), kSword);
    }

    /// The player edited the file in an outliner: a node of their own with LF line ends, the
    /// nodes reordered, a title renamed, a note above a record. An update replaces only the
    /// record's lines; a new item is appended; every other byte stays.
    void mergeKeepsThePlayersEdits()
    {
        capture(path(), {kSword, kHelmet});
        const QString edited = u"<Treepad version 3.0>\r\ndt=Text\r\n<node>\r\nМоё\r\n0\r\n"
                               u"<end node> 5P9i0s8y19Z\r\n"_s
            + itemNode(u"шлем стража"_s, kHelmet)
            + u"dt=Text\n<node>\nзаметки\n1\nкупить «зелье» у торговца\n<end node> "
              u"5P9i0s8y19Z\n"_s
            + u"dt=Text\r\n<node>\r\nмой меч\r\n1\r\nвзят в крепости  \r\n"_s + crlf(kSword)
            + u"<end node> 5P9i0s8y19Z"_s;
        writeBytes(path(), cp1251(edited));

        const CaptureOutcome updated = capture(path(), {kSwordNew});
        QCOMPARE(updated.items.first().outcome, CapturedItem::Outcome::Updated);
        QCOMPARE(updated.items.first().previousFrom, CapturedItem::Previous::CaptureFile);
        QCOMPARE(updated.items.first().previous, kSword);
        QString expected = edited;
        expected.replace(crlf(kSword), crlf(kSwordNew));
        QCOMPARE(fileBytes(path()), cp1251(expected));

        const CaptureOutcome added = capture(path(), {kRing});
        QCOMPARE(added.items.first().outcome, CapturedItem::Outcome::Added);
        expected += u"\r\n"_s + itemNode(u"кольцо ветра"_s, kRing);
        QCOMPARE(fileBytes(path()), cp1251(expected));

        // Taken back one after the other: the file is as the player left it.
        undoCapture(path(), added.step);
        undoCapture(path(), updated.step);
        QCOMPARE(fileBytes(path()), cp1251(edited));
    }

    /// A file the player keeps in UTF-8 with a mark stays so, byte for byte where the capture
    /// does not write.
    void markedUtf8FileKeepsItsEncoding()
    {
        const QString own = u"<Treepad version 3.0>\r\ndt=Text\r\n<node>\r\n✓ моё\r\n0\r\n"
                            u"<end node> 5P9i0s8y19Z\r\n"_s;
        const QByteArray before = "\xEF\xBB\xBF" + own.toUtf8();
        writeBytes(path(), before);
        const QStringList starred = {u"Предмет 'звезда', Тип предмета: Обычный"_s, u"знак ★"_s};
        capture(path(), {starred});
        QCOMPARE(fileBytes(path()), before + itemNode(u"звезда"_s, starred).toUtf8());
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("before"); ///< the file's bytes; empty: no file
        QTest::addColumn<QStringList>("record");
        QTest::addColumn<QString>("told"); ///< in the message
        const QStringList star = {u"Предмет 'звезда', Тип предмета: Обычный"_s, u"знак ✓ горит"_s};
        QTest::newRow("a character Windows-1251 lacks, new file")
            << QByteArray() << star << u"«✓» (U+2713) из строки 2"_s;
        QTest::newRow("a character Windows-1251 lacks, existing file")
            << cp1251(newTreePadText(u"Опознанные предметы")) << star
            << u"нет в кодировке Windows-1251"_s;
        QTest::newRow("a line that would end the node")
            << QByteArray()
            << QStringList{u"Предмет 'звезда', Тип предмета: Обычный"_s,
                           u"<end node> 5P9i0s8y19Z"_s}
            << u"<end node>"_s;
        QTest::newRow("the last node has no end line")
            << cp1251(u"<Treepad version 3.0>\r\ndt=Text\r\n<node>\r\nмоё\r\n0\r\nтекст"_s)
            << kSword << u"не закончен строкой «<end node>»"_s;
        QTest::newRow("not a TreePad file")
            << QByteArray("just text\r\n") << kSword << u"не файл TreePad"_s;
        QTest::newRow("bytes that would not come back the same")
            << QByteArray("\xEF\xBB\xBF<Treepad version 3.0>\r\n\xFF\r\n") << kSword
            << u"нельзя записать обратно"_s;
    }
    void refusals()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, record);
        QFETCH(QString, told);
        if (!before.isEmpty())
            writeBytes(path(), before);
        try {
            capture(path(), {record});
            QFAIL("the capture was not refused");
        } catch (const TarnError &error) {
            QVERIFY2(error.message().contains(told), qPrintable(error.message()));
        }
        QCOMPARE(QFile::exists(path()), !before.isEmpty());
        QCOMPARE(fileBytes(path()), before);
    }

    /// The record the player had decides: the same record changes nothing, whether the
    /// capture file or the staff base holds it; lines differing only in trailing blanks, and
    /// blank lines at the staff record's end, make no difference.
    void identicalRecordWritesNothing()
    {
        QStringList staffSword = kSword;
        staffSword[1] += u"  "_s;
        staffSword += QStringList{QString(), u"   "_s};
        const CaptureOutcome fromStaff = capture(path(), {kSword}, staffSword);
        QCOMPARE(fromStaff.items.first().outcome, CapturedItem::Outcome::Identical);
        QCOMPARE(fromStaff.items.first().previousFrom, CapturedItem::Previous::StaffBase);
        QVERIFY(!fromStaff.written);
        QVERIFY(!QFile::exists(path()));

        const CaptureOutcome added = capture(path(), {kSwordNew}, kSword);
        QCOMPARE(added.items.first().outcome, CapturedItem::Outcome::Added);
        QCOMPARE(added.items.first().previous, kSword);
        const QByteArray bytes = fileBytes(path());
        const CaptureOutcome again = capture(path(), {kSwordNew}, kSword);
        QCOMPARE(again.items.first().outcome, CapturedItem::Outcome::Identical);
        QCOMPARE(again.items.first().previousFrom, CapturedItem::Previous::CaptureFile);
        QCOMPARE(fileBytes(path()), bytes);
    }

    /// The staff base's record of a captured item is cut as the game prints it: a line that
    /// merely holds "Предмет" stays in it, a blank line or a player's next node ends it, and
    /// a name in another letter case names the same item.
    void staffRecordOfAnItem()
    {
        const QString text = u"<Treepad version 3.0>\r\n"_s
            + itemNode(u"меч"_s,
                       QStringList{u"Предмет 'Длинный меч', Тип предмета: Оружие"_s,
                                   u"Предметы набора: меч, щит"_s, u"мин.уровень 12"_s, QString(),
                                   u"моя заметка"_s})
            + itemNode(u"шлем"_s, kHelmet);
        const StaffBase base = staffBaseFromText(text);
        QCOMPARE(staffRecordNamed(base, u"длинный меч"),
                 (QStringList{u"Предмет 'Длинный меч', Тип предмета: Оружие"_s,
                              u"Предметы набора: меч, щит"_s, u"мин.уровень 12"_s}));
        QCOMPARE(staffRecordNamed(base, u"шлем стража"), kHelmet);
        QCOMPARE(staffRecordNamed(base, u"длинный  меч"), QStringList());
    }

    /// A re-capture changes the game's lines and keeps every line the player wrote, wherever
    /// it stands in the node; the same identify output again writes nothing, notes or not.
    void recaptureKeepsThePlayersLines_data()
    {
        QTest::addColumn<QStringList>("first");  ///< the record captured first
        QTest::addColumn<QStringList>("edited"); ///< the node's text as the player left it
        QTest::addColumn<QStringList>("second"); ///< the record captured again
        QTest::addColumn<QStringList>("node");   ///< the node's text after
        const QString note = u"МОЯ ЗАМЕТКА: не продавать"_s;
        QTest::newRow("a note below the record")
            << kSword << kSword + QStringList{note} << kSwordNew << kSwordNew + QStringList{note};
        QTest::newRow("a note below, after a blank line")
            << kSword << kSword + QStringList{QString(), note} << kSwordNew
            << kSwordNew + QStringList{QString(), note};
        QTest::newRow("a note above the header")
            << kSword << QStringList{note} + kSword << kSwordNew << QStringList{note} + kSwordNew;
        QStringList inside = kSword;
        inside.insert(4, note);
        QStringList insideAfter = kSwordNew;
        insideAfter.insert(4, note);
        QTest::newRow("a note inside the record") << kSword << inside << kSwordNew << insideAfter;
        QStringList belowChanged = kSword;
        belowChanged.insert(3, note); // under «Оценка: 9, 8, 4», which the game changes
        QStringList belowChangedAfter = kSwordNew;
        belowChangedAfter.insert(3, note);
        QTest::newRow("a note under a changed line")
            << kSword << belowChanged << kSwordNew << belowChangedAfter;
        QStringList deleted = kSword;
        deleted.removeAt(3);
        QStringList deletedAfter = kSwordNew;
        deletedAfter.removeAt(3);
        QTest::newRow("a game line the player deleted stays deleted")
            << kSword << deleted << kSwordNew << deletedAfter;
        const QStringList set = {u"Предмет 'кольцо ветра', Тип предмета: Броня"_s,
                                 u"Предметы набора: кольцо ветра, амулет ветра"_s,
                                 u"мин.уровень 20"_s};
        QStringList setNew = set;
        setNew[2] = u"мин.уровень 22"_s;
        QTest::newRow("a «Предметы набора» line, no note") << set << set << setNew << setNew;
        QTest::newRow("a «Предметы набора» line and a note")
            << set << set + QStringList{note} << setNew << setNew + QStringList{note};
        QStringList onHeader = kSword;
        onHeader[0] += u"  <- любимый"_s;
        onHeader.insert(2, note);
        QStringList onHeaderAfter = kSwordNew;
        onHeaderAfter[0] = onHeader[0];
        onHeaderAfter.insert(2, note);
        QTest::newRow("the player wrote on the header line and inside")
            << kSword << onHeader << kSwordNew << onHeaderAfter;
        QStringList otherCase = kSwordNew;
        otherCase[0] = u"Предмет 'Длинный меч', Тип предмета: Оружие"_s;
        QTest::newRow("the name in another letter case")
            << kSword << kSword + QStringList{note} << otherCase << otherCase + QStringList{note};
    }
    void recaptureKeepsThePlayersLines()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, edited);
        QFETCH(QStringList, second);
        QFETCH(QStringList, node);
        const QString title = identifyHeaderName(first.first()).toString();
        capture(path(), {first});
        const QString other = itemNode(u"чужой узел"_s, {u"моё"_s});
        writeBytes(path(), cp1251(fileWith(itemNode(title, edited) + other)));

        const CaptureOutcome outcome = capture(path(), {second});
        QCOMPARE(outcome.written, !sameRecord(first, second));
        QCOMPARE(QString::fromLocal8Bit(fileBytes(path())).size() > 0, true);
        const QByteArray expected = cp1251(fileWith(itemNode(title, node) + other));
        QCOMPARE(fileBytes(path()), expected);

        // The same output again, and again: nothing is written, nothing grows.
        for (int k = 0; k < 3; ++k) {
            const CaptureOutcome again = capture(path(), {second});
            QVERIFY(!again.written);
            QCOMPARE(again.items.first().outcome, CapturedItem::Outcome::Identical);
            QCOMPARE(fileBytes(path()), expected);
        }
    }

    /// A file written before the program kept its written records: the record is what the
    /// game's rule cuts in the node, as far as the new record accounts for its lines; a line it
    /// has no counterpart for may be the player's and stays. A «Предметы набора» line leaves
    /// no tail behind, and the same output again writes nothing.
    void recaptureWithoutWrittenRecords_data()
    {
        QTest::addColumn<QStringList>("node");
        QTest::addColumn<QStringList>("after");
        const QStringList set = {u"Предмет 'кольцо ветра', Тип предмета: Броня"_s,
                                 u"Предметы набора: кольцо ветра, амулет ветра"_s,
                                 u"мин.уровень 20"_s};
        const QString note = u"МОЯ ЗАМЕТКА"_s;
        QTest::newRow("a note after a blank line")
            << set + QStringList{QString(), note} << kSetNew + QStringList{QString(), note};
        QTest::newRow("a note right under the record")
            << set + QStringList{note} << kSetNew + QStringList{note};
        QTest::newRow("a note inside the record") << QStringList{set[0], note, set[1], set[2]}
                                                  << QStringList{set[0], note, set[1], kSetNew[2]};
        QTest::newRow("no note") << set << kSetNew;
    }
    void recaptureWithoutWrittenRecords()
    {
        QFETCH(QStringList, node);
        QFETCH(QStringList, after);
        writeBytes(path(), cp1251(fileWith(itemNode(u"кольцо ветра"_s, node))));
        for (int k = 0; k < 4; ++k)
            capture(path(), {kSetNew});
        QCOMPARE(fileBytes(path()), cp1251(fileWith(itemNode(u"кольцо ветра"_s, after))));

        // The same file again, the identical record: nothing is written.
        init();
        writeBytes(path(), cp1251(fileWith(itemNode(u"кольцо ветра"_s, after))));
        const CaptureOutcome same = capture(path(), {kSetNew});
        QVERIFY(!same.written);
        QCOMPARE(same.items.first().outcome, CapturedItem::Outcome::Identical);
    }

    /// Undo takes back the capture in the capture's own node, not in a node of the player's
    /// that holds a copy of the record, and does not bring back a game line the player
    /// deleted before the capture.
    void undoTouchesTheCapturesNodeOnly()
    {
        const CaptureOutcome first = capture(path(), {kSword});
        const QString own = itemNode(u"сравнение"_s, kSword + QStringList{u"лучше старого"_s});
        QStringList deleted = kSword;
        deleted.removeAt(3);
        writeBytes(path(), cp1251(fileWith(own + itemNode(u"длинный меч"_s, deleted))));
        const CaptureOutcome updated = capture(path(), {kSwordNew});
        QStringList deletedAfter = kSwordNew;
        deletedAfter.removeAt(3);
        QCOMPARE(fileBytes(path()),
                 cp1251(fileWith(own + itemNode(u"длинный меч"_s, deletedAfter))));
        undoCapture(path(), updated.step);
        QCOMPARE(fileBytes(path()), cp1251(fileWith(own + itemNode(u"длинный меч"_s, deleted))));
        undoCapture(path(), first.step);
        QCOMPARE(fileBytes(path()), cp1251(fileWith(own)));
    }

    /// A capture file past the size limit is not read: the capture says so and changes
    /// nothing; the combined base is told the same.
    void oversizedCaptureFileIsNotRead()
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("<Treepad version 3.0>\r\n") > 0);
        QVERIFY(file.resize(maxCaptureFileBytes + 1)); // sparse: no disk is filled
        file.close();
        const QString told = u"файл слишком большой (больше 256 МБ)"_s;
        try {
            capture(path(), {kSword});
            QFAIL("the capture read an oversized file");
        } catch (const TarnError &error) {
            QVERIFY2(error.message().startsWith(u"Cannot open file"_s)
                         && error.message().contains(told),
                     qPrintable(error.message()));
        }
        QCOMPARE(QFileInfo(path()).size(), maxCaptureFileBytes + 1);
        QVERIFY(!QFile::exists(writtenRecordsPath(path())));
        QVERIFY_THROWS_EXCEPTION(TarnError, readCaptureFileText(path()));
    }

    /// Every record of a paste is checked before anything is written: a paste that cannot be
    /// written whole changes nothing, and says which record and which character.
    void partialPasteChangesNothing()
    {
        capture(path(), {kSword});
        const QByteArray before = fileBytes(path());
        const QByteArray writtenBefore = fileBytes(writtenRecordsPath(path()));
        const QStringList star = {u"Предмет 'звезда', Тип предмета: Обычный"_s, u"знак ✓"_s};
        try {
            capture(path(), {kSwordNew, kRing, star});
            QFAIL("the paste was not refused");
        } catch (const TarnError &error) {
            QVERIFY2(error.message().contains(u"записи 3 из 3 («звезда»)"_s)
                         && error.message().contains(u"«✓» (U+2713) из строки 2"_s)
                         && error.message().contains(u"ничего не записано"_s),
                     qPrintable(error.message()));
        }
        QCOMPARE(fileBytes(path()), before);
        QCOMPARE(fileBytes(writtenRecordsPath(path())), writtenBefore);
    }

    /// A paste of many records is read, merged and written once; the same paste again
    /// writes nothing; the totals say what happened.
    void manyRecordsInOneWrite()
    {
        QList<QStringList> records;
        for (int k = 0; k < 2000; ++k)
            records.append({u"Предмет 'вещь %1', Тип предмета: Обычный"_s.arg(k), u"Вн  Ва"_s,
                            u"Оценка: %1, 2"_s.arg(k % 7), u"мин.уровень %1"_s.arg(k % 50)});
        const CaptureOutcome first = capture(path(), records);
        QCOMPARE(first.items.size(), 2000);
        QCOMPARE(first.step.items.size(), 2000);
        QCOMPARE(captureTotals(first.items), u"В базу: 2000 предметов, 2000 новых"_s);
        QCOMPARE(LoadStaffBase(path()).index.size(), 2000);

        for (int k = 0; k < 10; ++k)
            records[k * 100][3] = u"мин.уровень 99"_s;
        const CaptureOutcome second = capture(path(), records);
        QCOMPARE(captureTotals(second.items),
                 u"В базу: 2000 предметов, 10 обновлено, 1990 без изменений"_s);
        QCOMPARE(second.step.items.size(), 10);
    }

    /// An item identified twice in one paste: the last identification is written, once.
    void itemTwiceInOnePaste()
    {
        QStringList otherCase = kSwordNew;
        otherCase[0] = u"Предмет 'Длинный меч', Тип предмета: Оружие"_s;
        const CaptureOutcome outcome = capture(path(), {kSword, kRing, otherCase});
        QCOMPARE(outcome.items.size(), 3);
        QCOMPARE(outcome.items.at(0).current, otherCase);
        QCOMPARE(fileBytes(path()),
                 cp1251(fileWith(itemNode(u"кольцо ветра"_s, kRing)
                                 + itemNode(u"Длинный меч"_s, otherCase))));
        QVERIFY(!capture(path(), {kSword, otherCase}).written);
    }

    /// An outliner saved the file between the capture's read and its write: the capture reads
    /// it again and merges again, and the outliner's save stays.
    void outlinerSaveBetweenReadAndWrite()
    {
        capture(path(), {kSword});
        const QString saved = fileWith(itemNode(u"длинный меч"_s, kSword)
                                       + itemNode(u"заметки"_s, {u"новый узел игрока"_s}));
        int asked = 0;
        const CaptureOutcome outcome = captureRecords(path(), {recordOf(kRing)}, [&](QStringView) {
            if (asked++ == 0)
                writeBytes(path(), cp1251(saved)); // the outliner saves meanwhile
            return QStringList();
        });
        QVERIFY(outcome.written);
        QCOMPARE(asked, 2);
        QCOMPARE(fileBytes(path()), cp1251(saved + itemNode(u"кольцо ветра"_s, kRing)));
    }

    /// Undo takes back the capture's change only, in the file as it stands now.
    void undoKeepsWhatThePlayerDid()
    {
        // The file the capture created, untouched since: it goes.
        CaptureOutcome first = capture(path(), {kSword});
        QCOMPARE(undoCapture(path(), first.step), QString());
        QVERIFY(!QFile::exists(path()));
        QVERIFY(!QFile::exists(writtenRecordsPath(path())));

        // An empty file that was there before: it stays, empty but for what TreePad needs.
        writeBytes(path(), QByteArray());
        first = capture(path(), {kSword});
        undoCapture(path(), first.step);
        QVERIFY(QFile::exists(path()));
        QVERIFY(fileBytes(path()).startsWith("<Treepad version"));
        QFile::remove(path());

        // The player added a node since: the file stays a TreePad file with the player's
        // node, and the next capture goes in.
        first = capture(path(), {kSword});
        const QString own = itemNode(u"заметки"_s, {u"купить зелье"_s});
        writeBytes(path(), cp1251(first.fileText + own));
        QCOMPARE(undoCapture(path(), first.step), fileWith(own));
        QCOMPARE(fileBytes(path()), cp1251(fileWith(own)));
        capture(path(), {kRing});
        QCOMPARE(fileBytes(path()), cp1251(fileWith(own + itemNode(u"кольцо ветра"_s, kRing))));

        // An update taken back after the player wrote a note into the node: the old game
        // lines come back, the note stays; made again, the new ones with the note.
        const CaptureOutcome added = capture(path(), {kSword});
        const QString note = u"МОЯ ЗАМЕТКА"_s;
        const CaptureOutcome updated = capture(path(), {kSwordNew});
        const QString base = fileWith(own + itemNode(u"кольцо ветра"_s, kRing));
        writeBytes(path(),
                   cp1251(base + itemNode(u"длинный меч"_s, kSwordNew + QStringList{note})));
        undoCapture(path(), updated.step);
        QCOMPARE(fileBytes(path()),
                 cp1251(base + itemNode(u"длинный меч"_s, kSword + QStringList{note})));
        capture(path(), {kSwordNew});
        QCOMPARE(fileBytes(path()),
                 cp1251(base + itemNode(u"длинный меч"_s, kSwordNew + QStringList{note})));

        // An added node the player wrote in: its game lines go, the note stays in it.
        undoCapture(path(), updated.step);
        undoCapture(path(), added.step);
        QCOMPARE(fileBytes(path()), cp1251(base + itemNode(u"длинный меч"_s, {note})));
    }

    /// Undo after the player reshaped the outline: a node of the player's own hung under the
    /// captured node keeps its parent, a renamed node keeps its title, a moved node is still
    /// found; only the capture's lines leave.
    void undoRespectsTheTree_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("before");   // the captured node's place as the player left it
        QTest::addColumn<QString>("expected"); // what undo leaves there
        const QString child = u"dt=Text\r\n<node>\r\nгде взять\r\n2\r\nу кузнеца\r\n"
                              u"<end node> 5P9i0s8y19Z\r\n"_s;
        const QString ring = itemNode(u"кольцо ветра"_s, kRing);
        QTest::newRow("a child node added")
            << u"child"_s << itemNode(u"длинный меч"_s, kSword) + child
            << itemNode(u"длинный меч"_s, {}) + child;
        QTest::newRow("the title renamed")
            << u"renamed"_s << itemNode(u"меч (мой)"_s, kSword) << itemNode(u"меч (мой)"_s, {});
        QTest::newRow("moved above another node")
            << u"moved"_s << itemNode(u"длинный меч"_s, kSword) + ring << ring;
        QTest::newRow("left alone")
            << u"none"_s << ring + itemNode(u"длинный меч"_s, kSword) << ring;
    }
    void undoRespectsTheTree()
    {
        QFETCH(QString, change);
        QFETCH(QString, before);
        QFETCH(QString, expected);
        writeBytes(path(), cp1251(fileWith(itemNode(u"кольцо ветра"_s, kRing))));
        const CaptureOutcome captured = capture(path(), {kSword});
        QVERIFY(captured.written);
        writeBytes(path(), cp1251(fileWith(before)));
        undoCapture(path(), captured.step);
        const QString left = decodeText(fileBytes(path())).text;
        QCOMPARE(left, fileWith(expected));
        // Whatever is left is a whole outline: every depth at most one below its parent's.
        const QList<TreePadNode> nodes = treePadNodes(left);
        for (qsizetype k = 1; k < nodes.size(); ++k)
            QVERIFY(nodes.at(k).depth.toInt() <= nodes.at(k - 1).depth.toInt() + 1);
    }

    /// A capture keeps the file's own line ends, in the node it changes and in the nodes it
    /// adds; undo takes them away the same way.
    void lineEndsKept_data()
    {
        QTest::addColumn<QString>("lineBreak");
        QTest::newRow("CR LF") << u"\r\n"_s;
        QTest::newRow("LF") << u"\n"_s;
        QTest::newRow("CR") << u"\r"_s;
    }
    void lineEndsKept()
    {
        QFETCH(QString, lineBreak);
        const auto withBreaks = [&lineBreak](QString text) {
            return text.replace(u"\r\n"_s, lineBreak);
        };
        const QString note = u"моя заметка"_s;
        const QString start = fileWith(itemNode(u"длинный меч"_s, kSword + QStringList{note}));
        writeBytes(path(), cp1251(withBreaks(start)));
        const CaptureOutcome updated = capture(path(), {kSwordNew, kRing});
        QVERIFY(updated.written);
        const QString expected = fileWith(itemNode(u"длинный меч"_s, kSwordNew + QStringList{note})
                                          + itemNode(u"кольцо ветра"_s, kRing));
        QCOMPARE(fileBytes(path()), cp1251(withBreaks(expected)));
        undoCapture(path(), updated.step);
        QCOMPARE(fileBytes(path()), cp1251(withBreaks(start)));
    }

    /// A capture or an undo that cannot be written leaves both files as they were and says
    /// so: on a full disk, and on a disk that became read-only.
    void failedWritesChangeNothing()
    {
        QTemporaryDir dir;
        faults::ScratchMount mount(dir.path(), u"size=256k"_s);
        if (!mount.mounted())
            QSKIP("cannot mount a tmpfs here");
        const QString file = dir.filePath(captureFileName.toString());
        const CaptureOutcome first = capture(file, {kSword});
        const QByteArray before = fileBytes(file);
        const QByteArray writtenBefore = fileBytes(writtenRecordsPath(file));

        QList<QStringList> many;
        for (int k = 0; k < 3000; ++k)
            many.append({u"Предмет 'вещь %1', Тип предмета: Обычный"_s.arg(k),
                         u"длинная строка описания вещи, которая занимает место на диске"_s});
        QVERIFY_THROWS_EXCEPTION(TarnError, capture(file, many));
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(fileBytes(writtenRecordsPath(file)), writtenBefore);

        QVERIFY(mount.makeReadOnly());
        try {
            undoCapture(file, first.step);
            QFAIL("the undo on a read-only disk was not refused");
        } catch (const TarnError &error) {
            QVERIFY2(error.message().startsWith(u"Cannot create file"_s),
                     qPrintable(error.message()));
        }
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(fileBytes(writtenRecordsPath(file)), writtenBefore);
    }

    /// Whether the staff base is the capture file: paths where no file is are no file.
    void sameExistingFiles_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("both missing") << u"none-a.hjt"_s << u"none-b.hjt"_s << false;
        QTest::newRow("one path, missing") << u"none-a.hjt"_s << u"none-a.hjt"_s << false;
        QTest::newRow("an empty path") << QString() << u"a.hjt"_s << false;
        QTest::newRow("one path") << u"a.hjt"_s << u"a.hjt"_s << true;
        QTest::newRow("two files") << u"a.hjt"_s << u"b.hjt"_s << false;
        QTest::newRow("a symbolic link") << u"link.hjt"_s << u"a.hjt"_s << true;
        QTest::newRow("a hard link") << u"hard.hjt"_s << u"a.hjt"_s << true;
        QTest::newRow("another letter case") << u"A.HJT"_s << u"a.hjt"_s << true;
    }
    void sameExistingFiles()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        QTemporaryDir dir;
        const auto at = [&dir](const QString &name) {
            return name.isEmpty() ? name : dir.filePath(name);
        };
        writeBytes(at(u"a.hjt"_s), "a");
        writeBytes(at(u"b.hjt"_s), "b");
        if (first == u"link.hjt"_s) {
#ifdef Q_OS_WIN
            QSKIP("a link made here is a shortcut file, not a symbolic link");
#else
            if (!QFile::link(at(u"a.hjt"_s), at(first)))
                QSKIP("no symbolic links here");
#endif
        }
        if (first == u"hard.hjt"_s) {
#ifdef Q_OS_UNIX
            if (::link(QFile::encodeName(at(u"a.hjt"_s)).constData(),
                       QFile::encodeName(at(first)).constData())
                != 0)
                QSKIP("no hard links here");
#else
            QSKIP("hard links are made with the system's own tools here");
#endif
        }
        if (first == u"A.HJT"_s && !QFile::exists(at(first)))
            same = false; // a file system that tells letter case apart: another name
        QCOMPARE(sameExistingFile(at(first), at(second)), same);
    }

    void diff_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("kinds"); ///< one letter a line: = + - ~
        QTest::addColumn<QString>("summary");
        QTest::newRow("two lines changed") << kSword << kSwordNew << u"==~===~"_s
                                           << u"длинный меч обновлён: изменились 2 строки"_s;
        QTest::newRow("a line added, one removed")
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"a"_s, u"c"_s, u"d"_s}
            << u"=-=+"_s << u"длинный меч обновлён: добавлена 1 строка, удалена 1 строка"_s;
        QTest::newRow("five lines added")
            << QStringList{u"a"_s} << QStringList{u"a"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}
            << u"=+++++"_s << u"длинный меч обновлён: добавлено 5 строк"_s;
    }
    void diff()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, kinds);
        QFETCH(QString, summary);
        const RecordDiff diff = diffRecords(before, after);
        QString letters;
        for (const RecordLineChange &line : diff.lines)
            letters += u"=+-~"_s.at(int(line.kind));
        QCOMPARE(letters, kinds);
        CapturedItem item;
        item.outcome = CapturedItem::Outcome::Updated;
        item.previousFrom = CapturedItem::Previous::CaptureFile;
        item.name = u"длинный меч"_s;
        QCOMPARE(captureSummary(item, diff), summary);
    }

    /// The numbers that moved, better or worse by the comparison's rules: a higher modifier
    /// is better, a higher level worse.
    void diffNumbers()
    {
        QStringList after = kSwordNew;
        after[4] = u"мин.уровень 14"_s;
        const RecordDiff diff = diffRecords(kSword, after);
        const auto text = [](const std::optional<LoreNumber> &number) {
            return number ? loreNumberText(*number) : u"нет"_s;
        };
        QStringList moved;
        for (const NumberChange &change : diff.numbers)
            moved.append(u"%1 %2→%3 %4"_s.arg(change.number.property)
                             .arg(text(change.number.left))
                             .arg(text(change.number.right))
                             .arg(change.trend == NumberTrend::Better      ? u"лучше"_s
                                      : change.trend == NumberTrend::Worse ? u"хуже"_s
                                                                           : u"?"_s));
        QCOMPARE(moved,
                 (QStringList{u"оценка Сл 4→5 лучше"_s, u"мин.уровень 12→14 хуже"_s,
                              u"попадание +3→+4 лучше"_s}));
    }
};

QTEST_GUILESS_MAIN(TestCapture)
#include "tst_capture.moc"
