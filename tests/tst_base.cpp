/*
 * Checks the staff base's line buffer and its item index. A StaffBase built from text, whole or
 * cut into pieces for several threads, must give the same lines, marker line lists and index as a
 * line-by-line reading. plainScan holds that reading of the rule, so every scan case is checked
 * against it as well as against the indexed scan. Further tests load files in several encodings,
 * cover missing, empty and unreadable paths, and show that a stop ends a load with ReadStopped
 * rather than part of a base.
 */
#include "base/linescan.h"
#include "base/staffbase.h"
#include "cp1251.h"
#include "text/error.h"
#include "text/strops.h"
#include "text/textfile.h"

#include "randombase.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <future>

using namespace Qt::StringLiterals;

namespace {

ItemIndex indexOf(const QStringList &lines)
{
    // Joins the lines with CR LF into one text, builds the base from it and scans it whole.
    return ScanItemIndex(staffBaseFromText(lines.join(u"\r\n"_s)));
}

ItemIndexRow row(const QString &name, const QString &level, const QString &classHeader,
                 const QString &ratings)
{
    return {name, level, classHeader, ratings};
}

/// The scan read line by line over a plain list, as the rule is written: the reference the
/// indexed scan must agree with.
ItemIndex plainScan(const QStringList &lines)
{
    QList<ItemIndexRow> rows;
    // Case-folded names that already have a row: a name met again in another case, or again later,
    // gives no second row, so «Меч» then «меч» keeps only the first.
    QSet<QString> appended;
    // The item being read: filled by its header line, closed by a level line or, lacking one, by
    // the next header.
    ItemIndexRow pending;
    // A header in the last or next-to-last line reads the lines past the end as empty.
    auto lineAt = [&](qsizetype i) { return i < lines.size() ? lines[i] : QString(); };
    auto append = [&] {
        rows.append(pending);
        appended.insert(caseFoldKey(pending.name));
        pending = ItemIndexRow();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i];
        // A header first closes the item before it, if that item has a name and no row yet. This
        // is where an item without a level line gets its row, with an empty level.
        if (containsText(line, u"Предмет")) {
            if (!pending.name.isEmpty() && !appended.contains(caseFoldKey(pending.name)))
                append();
            pending.level.clear();
            // The class line is trimmed and its double spaces halved five times, which brings any
            // run of up to 32 spaces down to one.
            pending.classHeader = trimText(lineAt(i + 1));
            for (int k = 0; k < 5; ++k)
                pending.classHeader = replaceEvery(pending.classHeader, u"  ", u" ");
            pending.ratings = lineAt(i + 2);
            // Without «Оценка» on the line after next, both class and ratings stay empty, as in
            // the case with «что-то» there.
            if (!containsText(pending.ratings, u"Оценка")) {
                pending.classHeader.clear();
                pending.ratings.clear();
            }
            // «Оценка:  10,  9» loses its label and commas, giving «  10  9». The halvings give «
            // 10 9» and the trim leaves «10 9».
            pending.ratings = replaceEvery(
                removeEvery(removeEvery(pending.ratings, u"Оценка:"), u","), u"   ", u" ");
            for (int k = 0; k < 3; ++k)
                pending.ratings = replaceEvery(pending.ratings, u"  ", u" ");
            pending.ratings = trimText(pending.ratings);
            // The name starts at the 10th character, just after «Предмет '». In «Предмет 'старый
            // фонарь', Тип…» the rest has «, Тип» at 15, and keeping 13 characters drops the
            // closing quote, leaving «старый фонарь». With no «, Тип» the name comes out empty, as
            // the scan cases expect.
            const QString rest = partFrom(line, 10);
            pending.name = firstChars(rest, posOf(u", Тип", rest) - 2);
        }
        if (containsText(line, u"мин.уровень")) {
            const qsizetype q = posOf(u"мин.уровень", line);
            // Skips the keyword and the one character after it, takes two characters and drops
            // commas. «мин.уровень 5, удача» gives «5», «мин.уровень: 12» gives « 1», and a
            // keyword at the line's end gives an empty level.
            pending.level = removeEvery(line.mid(q + 11, 2), u",");
            // A level line closes the item unless its name already has a row. Since a row leaves
            // the pending item empty, a second level line adds one empty-name row and a third adds
            // none.
            if (!appended.contains(caseFoldKey(pending.name)))
                append();
        }
    }
    // Nothing is closed at the end: a last item with no level line after its header gets no row.
    return ItemIndex(rows);
}

// Indexes from 0 of the lines holding the needle, in order, the form the base's marker lists are
// compared in.
QList<qsizetype> plainLinesContaining(const QStringList &lines, const QString &needle)
{
    QList<qsizetype> found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (containsText(lines[i], needle))
            found.append(i);
    }
    return found;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Fails the running test when the file cannot be opened or not every byte is written.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestBase : public QObject
{
    Q_OBJECT

private slots:
    void illustrativeRecord()
    {
        const QStringList lines = {
            u"Предмет 'старый фонарь', Тип предмета: Обычный"_s,
            u"Вн  Ва  Сл"_s,
            u"Оценка: 3, 2, 5"_s,
            u"СВЕТ !ПК"_s,
            u"мин.уровень 5, удача +2"_s,
            u"<end node> 5P9i0s8y19Z"_s,
        };
        // The class line's double spaces become single and the ratings lose label and commas. The
        // «СВЕТ !ПК» line and the rest of the level line play no part.
        QCOMPARE(indexOf(lines),
                 ItemIndex({row(u"старый фонарь"_s, u"5"_s, u"Вн Ва Сл"_s, u"3 2 5"_s)}));
    }

    void scanCases_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<ItemIndex>("expected");

        const QString hdr = u"Предмет '%1', Тип предмета: Обычный"_s;
        const QString cls = u"Вн Ва"_s;
        const QString rat = u"Оценка: 1, 2"_s;
        const QString end = u"<end node> 5P9i0s8y19Z"_s;

        // Rows go by case-folded name, so the second record adds nothing although its level
        // differs.
        QTest::newRow("names differing in case: first wins")
            << QStringList{hdr.arg(u"Меч"_s), cls, rat, u"мин.уровень 3"_s, end,
                           hdr.arg(u"меч"_s), cls, rat, u"мин.уровень 9"_s, end}
            << ItemIndex{row(u"Меч"_s, u"3"_s, cls, u"1 2"_s)};
        QTest::newRow("no level line: row at next header, empty level")
            << QStringList{hdr.arg(u"a"_s), cls, rat, end,
                           hdr.arg(u"b"_s), cls, rat, u"мин.уровень 7"_s}
            << ItemIndex{row(u"a"_s, QString(), cls, u"1 2"_s), row(u"b"_s, u"7"_s, cls, u"1 2"_s)};
        QTest::newRow("last item without level line is dropped")
            << QStringList{hdr.arg(u"a"_s),
                           cls,
                           rat,
                           u"мин.уровень 1"_s,
                           end,
                           hdr.arg(u"b"_s),
                           cls,
                           rat,
                           end}
            << ItemIndex{row(u"a"_s, u"1"_s, cls, u"1 2"_s)};
        QTest::newRow("no ratings line: class and ratings empty")
            << QStringList{hdr.arg(u"a"_s), cls, u"что-то"_s, u"мин.уровень 4"_s}
            << ItemIndex{row(u"a"_s, u"4"_s, QString(), QString())};
        QTest::newRow("second level line: one empty-name row, once per load")
            << QStringList{hdr.arg(u"a"_s),   cls, rat, u"мин.уровень 4"_s, u"мин.уровень 8"_s,
                           u"мин.уровень 9"_s}
            << ItemIndex{row(u"a"_s, u"4"_s, cls, u"1 2"_s),
                         row(QString(), u"8"_s, QString(), QString())};
        QTest::newRow("header without type part: empty name, row at its level line")
            << QStringList{u"Предмет 'безымянный'"_s, cls, rat, u"мин.уровень 2"_s, end,
                           u"Предмет 'другой'"_s,     cls, rat}
            << ItemIndex{row(QString(), u"2"_s, cls, u"1 2"_s)};
        QTest::newRow("level forms")
            << QStringList{hdr.arg(u"a"_s), cls, rat, u"мин.уровень 12"_s,
                           hdr.arg(u"b"_s), cls, rat, u"мин.уровень: 12"_s,
                           hdr.arg(u"c"_s), cls, rat, u"x мин.уровень"_s}
            << ItemIndex{row(u"a"_s, u"12"_s, cls, u"1 2"_s), row(u"b"_s, u" 1"_s, cls, u"1 2"_s),
                         row(u"c"_s, QString(), cls, u"1 2"_s)};
        // The header is handled before the level test in the same pass, so the row closes on that
        // one line.
        QTest::newRow("header and level on one line")
            << QStringList{hdr.arg(u"a"_s) + u" мин.уровень 30"_s, cls, rat}
            << ItemIndex{row(u"a"_s, u"30"_s, cls, u"1 2"_s)};
        QTest::newRow("spaces shortened")
            << QStringList{hdr.arg(u"a"_s), u"\t Вн  Ва   Сл  "_s, u"Оценка:  10,  9"_s,
                           u"мин.уровень 1"_s}
            << ItemIndex{row(u"a"_s, u"1"_s, u"Вн Ва Сл"_s, u"10 9"_s)};
        // The name is taken from a fixed 10th character, so one extra character in front keeps the
        // opening quote.
        QTest::newRow("header not at line start: name shifted")
            << QStringList{u"xПредмет 'a', Тип предмета: Обычный"_s, cls, rat, u"мин.уровень 1"_s}
            << ItemIndex{row(u"'a"_s, u"1"_s, cls, u"1 2"_s)};
        QTest::newRow("header in the last line reads missing lines as empty")
            << QStringList{hdr.arg(u"a"_s) + u" мин.уровень 6"_s}
            << ItemIndex{row(u"a"_s, u"6"_s, QString(), QString())};
        QTest::newRow("header in the next-to-last line")
            << QStringList{hdr.arg(u"a"_s), u"Оценка: 1 мин.уровень 2"_s}
            << ItemIndex{row(u"a"_s, u"2"_s, QString(), QString())};
        // A level line with no item before it still closes the empty pending item, giving a row
        // whose only field is the level.
        QTest::newRow("level line before any header: empty-name row")
            << QStringList{u"мин.уровень 5"_s, hdr.arg(u"a"_s), cls, rat, u"мин.уровень 1"_s}
            << ItemIndex{row(QString(), u"5"_s, QString(), QString()),
                         row(u"a"_s, u"1"_s, cls, u"1 2"_s)};
        QTest::newRow("empty base") << QStringList() << ItemIndex();
    }
    void scanCases()
    {
        QFETCH(QStringList, lines);
        QFETCH(ItemIndex, expected);
        // Both the indexed scan and the reference reading must give the expected rows.
        QCOMPARE(indexOf(lines), expected);
        QCOMPARE(plainScan(lines), expected);
    }

    void linesAreOneBufferWithOffsets()
    {
        // A lone CR, a lone LF and CR LF each end a line, giving «  a », «», «Предмет x», «b<end
        // node>» and «c».
        const StaffBase base = staffBaseFromText(u"  a \r\n\r\nПредмет x\rb<end node>\nc"_s);
        QCOMPARE(base.lineCount(), 5);
        QCOMPARE(base.line(0), u"  a "_s);
        QCOMPARE(base.line(1), QString());
        QCOMPARE(base.line(4), u"c"_s);
        QCOMPARE(base.headerLines(), QList<qsizetype>({2}));
        QCOMPARE(base.endLines(), QList<qsizetype>({3}));
        QCOMPARE(base.lowerLine(2), u"предмет x"_s);
        QCOMPARE(base.lineOfPosition(0), 0);
        QCOMPARE(base.lineOfPosition(4), 0); // the CR ending line 0
        QCOMPARE(base.lineOfPosition(5), 0); // its LF
        QCOMPARE(base.lineOfPosition(6), 1);
        QCOMPARE(base.lineOfPosition(8), 2);
        QCOMPARE(base.lineOfPosition(base.text().size()), -1);
        QVERIFY(staffBaseFromText(QString()).isEmpty());
    }

    /// The marker lists, the quoting look-up and the indexed scan against a line-by-line
    /// reading, with the text scanned whole and in pieces on several threads.
    void indexesAgreeWithPlainReading_data()
    {
        QTest::addColumn<int>("pieces");
        for (int pieces : {1, 2, 3, 7})
            QTest::addRow("%d pieces", pieces) << pieces;
    }

    void indexesAgreeWithPlainReading()
    {
        QFETCH(int, pieces);
        // Two hundred random bases, the seed also setting the second argument to the seed mod 40,
        // each checked against plain readings line by line and list by list.
        for (quint32 seed = 1; seed <= 200; ++seed) {
            const QString text = randombase::randomBaseText(seed, int(seed % 40));
            const QStringList lines = splitLines(text);
            const StaffBase base = staffBaseFromText(text, pieces);
            QCOMPARE(base.lineCount(), lines.size());
            for (qsizetype i = 0; i < lines.size(); ++i)
                QCOMPARE(base.line(i), lines[i]);
            QCOMPARE(base.headerLines(), plainLinesContaining(lines, u"Предмет"_s));
            QCOMPARE(base.endLines(), plainLinesContaining(lines, u"<end node>"_s));
            QCOMPARE(base.levelLines(), plainLinesContaining(lines, u"мин.уровень"_s));
            // With its second argument true, the search is checked against the lines of the
            // lowered text.
            QCOMPARE(base.linesContaining(u"на тело"_s, true),
                     plainLinesContaining(splitLines(lowerText(text)), u"на тело"_s));
            // Keys include the empty one, a space, single letters, both cases and punctuation. A
            // header quotes a key when it holds it between single quotes, so the empty key matches
            // «''».
            for (const QString &key : {u"меч"_s, u"Меч"_s, QString(), u" "_s, u"a"_s, u"b"_s,
                                       u", "_s, u"старый фонарь"_s, u"x.y(z)"_s}) {
                QList<qsizetype> expected;
                for (qsizetype i : plainLinesContaining(lines, u"Предмет"_s)) {
                    if (containsText(lines[i], QString(u'\'' + key + u'\'')))
                        expected.append(i);
                }
                QCOMPARE(base.headerLinesQuoting(key), expected);
            }
            // The index scanned in the same number of pieces must match the reference reading of
            // the plain lines.
            QCOMPARE(ScanItemIndex(base, pieces), plainScan(lines));
        }
    }

    // Pieces split only after whole line breaks, a CR LF included, however short the text.
    void piecesSplitAtLineStarts()
    {
        // The text is 44 characters and mixes CR LF, lone CR, lone LF and an empty line, so up to
        // 12 pieces leave some only a few characters long, where a split could fall between a CR
        // and its LF.
        const QString text = u"Предмет 'a', Тип\r\n\r\nb\rмин.уровень 1\nc\r\n\n'x'\r"_s;
        const StaffBase whole = staffBaseFromText(text, 1);
        for (int pieces = 2; pieces <= 12; ++pieces) {
            const StaffBase split = staffBaseFromText(text, pieces);
            QCOMPARE(split.lineCount(), whole.lineCount());
            for (qsizetype i = 0; i < whole.lineCount(); ++i)
                QCOMPARE(split.line(i), whole.line(i));
            QCOMPARE(split.headerLines(), whole.headerLines());
            QCOMPARE(split.levelLines(), whole.levelLines());
            QCOMPARE(ScanItemIndex(split, pieces), ScanItemIndex(whole, 1));
        }
    }

    void loadFromFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"staff.hjt"_s);
        const QString text =
            u"<Treepad version 3.0>\r\n<node> 5P9i0s8y19Z\r\nПредмет 'щит', Тип предмета: "
            u"Обычный\r\n"
            "Вн Ва\r\nОценка: 1, 2\r\nмин.уровень 10\r\n<end node> 5P9i0s8y19Z\r\n"_s;
        // Written as Windows-1251 bytes, so the load has to decode them.
        writeFile(path, cp1251(text));
        const StaffBaseLoad load = LoadStaffBase(path);
        QVERIFY(!load.fileMissing);
        // Seven lines, each ending in CR LF, give seven lines, not eight: a final break adds no
        // empty line.
        QCOMPARE(load.lines.lineCount(), 7);
        QCOMPARE(load.lines.line(2), u"Предмет 'щит', Тип предмета: Обычный"_s);
        QCOMPARE(load.index, ItemIndex({row(u"щит"_s, u"10"_s, u"Вн Ва"_s, u"1 2"_s)}));
        // Loading again gives the same.
        QCOMPARE(LoadStaffBase(path).index, load.index);
    }

    void missingAndUnreadableFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // An empty path and a path to no file both count as missing, with nothing scanned.
        for (const QString &path : {QString(), dir.filePath(u"nothing.hjt"_s)}) {
            const StaffBaseLoad load = LoadStaffBase(path);
            QVERIFY(load.fileMissing);
            QVERIFY(load.lines.isEmpty());
            QVERIFY(load.index.isEmpty());
        }
        QCOMPARE(baseMissingMessage(), u"файл базы не найден"_s);

        // An empty file exists, so it is not missing, but it holds no lines and no rows.
        const QString empty = dir.filePath(u"empty.hjt"_s);
        writeFile(empty, QByteArray());
        const StaffBaseLoad load = LoadStaffBase(empty);
        QVERIFY(!load.fileMissing);
        QVERIFY(load.lines.isEmpty());
        QVERIFY(load.index.isEmpty());

        try {
            // A folder cannot be read as a file: the load throws TarnError with a message that
            // begins with the path in quotes.
            LoadStaffBase(dir.path());
            QFAIL("a folder loaded");
        } catch (const TarnError &e) {
            QVERIFY2(e.message().startsWith(u"Cannot open file \"%1\". "_s.arg(dir.path())),
                     qPrintable(e.message()));
        }
    }

    /// A base large enough for many pieces of the file, many stretches of the scan and many
    /// thousands of records, in each way a file is decoded.
    void stoppedLoadGivesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // One text for all three rows, so only the encoding differs.
        const QString text = randombase::randomBaseText(7, 60000);
        QTest::newRow("ansi, scanned as it is read") << cp1251(text);
        QTest::newRow("utf-8 with its mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("utf-8 without a mark") << text.toUtf8();
    }
    /// A stop asked for before the load, or while it runs, ends it with ReadStopped: never a
    /// half base. A read that is not stopped gives the base a load without a stop gives.
    void stoppedLoadGivesNothing()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"staff.hjt"_s);
        writeFile(path, bytes);
        // These checks make the load long enough that a stop can land in the file read, in the
        // line scan and in the index scan.
        QVERIFY(bytes.size() > 4 * baseReadPieceBytes);
        const StaffBaseLoad whole = LoadStaffBase(path);
        QVERIFY(whole.lines.headerLines().size() > 3 * 4096);
        QVERIFY(whole.lines.text().size() > 4 * LineScan::kCharsBetweenStopChecks);

        const StopSource notStopped;
        // A token that is never stopped must not change the result.
        const StaffBaseLoad read = LoadStaffBase(path, notStopped.token());
        QCOMPARE(read.lines.text(), whole.lines.text());
        QCOMPARE(read.lines.headerLines(), whole.lines.headerLines());
        QCOMPARE(read.index, whole.index);

        StopSource stopped;
        stopped.requestStop();
        QVERIFY_THROWS_EXCEPTION(ReadStopped, LoadStaffBase(path, stopped.token()));
        // Each step on its own: the file read, the scan of a text in one piece and in
        // several, and the item index of a base already scanned.
        QVERIFY_THROWS_EXCEPTION(ReadStopped,
                                 readDecodedFile(path, {}, baseReadPieceBytes, stopped.token()));
        for (int pieces : {1, 3})
            QVERIFY_THROWS_EXCEPTION(
                ReadStopped, staffBaseFromText(whole.lines.text(), pieces, stopped.token()));
        for (int pieces : {1, 3})
            QVERIFY_THROWS_EXCEPTION(ReadStopped,
                                     ScanItemIndex(whole.lines, pieces, stopped.token()));

        // Stopped from another thread while it reads: the whole base or nothing, however far
        // the load had come.
        for (int round = 0; round < 4; ++round) {
            StopSource stop;
            // The token is captured by value, so the task holds its own. The stop comes right
            // after the launch, so the load may end either way.
            auto load = std::async(std::launch::async, [&path, token = stop.token()] {
                return LoadStaffBase(path, token);
            });
            stop.requestStop();
            // Either the load finished before it saw the stop and must match the whole base, or it
            // threw ReadStopped, which is accepted.
            try {
                const StaffBaseLoad got = load.get();
                QCOMPARE(got.lines.text(), whole.lines.text());
                QCOMPARE(got.index, whole.index);
            } catch (const ReadStopped &) {}
        }
    }

    /// The file read looks at its stop at every piece: a stop asked for while the first piece
    /// is taken in ends the read before the second.
    void fileReadStopsAtTheNextPiece()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"staff.hjt"_s);
        writeFile(path, cp1251(u"я\r\n"_s + randombase::randomBaseText(3, 2000)));
        StopSource stop;
        int piecesSeen = 0;
        // The visitor counts its calls and asks for the stop on the first, so a single call in all
        // shows the read checked the stop before the next 4096-byte piece.
        const AnsiPieceVisitor stopAtFirst = [&](QStringView, QByteArrayView, qsizetype) {
            ++piecesSeen;
            stop.requestStop();
        };
        QVERIFY_THROWS_EXCEPTION(ReadStopped,
                                 readDecodedFile(path, stopAtFirst, 4096, stop.token()));
        QCOMPARE(piecesSeen, 1);
    }

    void badInputLoads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray binary;
        for (int i = 0; i < 4096; ++i)
            binary.append(char((i * 7919) & 0xFF));
        QTest::newRow("binary") << binary;
        QTest::newRow("NUL bytes")
            << QByteArray("\xcf\xf0\xe5\xe4\xec\xe5\xf2 'a\0b', \xd2\xe8\xef\0\r\n\0", 22);
        // A UTF-16 mark followed by three bytes, leaving one byte over.
        QTest::newRow("odd-length UTF-16") << QByteArray("\xff\xfe\x1f\x04\x40", 5);
        QTest::newRow("invalid bytes after UTF-8 mark")
            << QByteArray("\xef\xbb\xbf\xff\xfe\xc0\r\n\x80");
        QTest::newRow("50 MB single line") << QByteArray(50 * 1024 * 1024, 'x');
    }
    void badInputLoads()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"odd.hjt"_s);
        writeFile(path, bytes);
        // Whatever the bytes, the load must not throw and must give as many lines as the decoded
        // text splits into.
        const StaffBaseLoad load = LoadStaffBase(path);
        QVERIFY(!load.fileMissing);
        QCOMPARE(load.lines.lineCount(), splitLines(decodeText(bytes).text).size());
    }
};

QTEST_GUILESS_MAIN(TestBase)
#include "tst_base.moc"
