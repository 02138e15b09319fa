// The words the window tells a screen reader after a command.

#include "list/outcomewords.h"
#include "list/parser.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestOutcomeWords : public QObject
{
    Q_OBJECT

private slots:
    /// Every spoken count agrees with its number; the teens take the form of 5 whatever their
    /// last digit, and so does a hundred-and-teen.
    void spokenCounts_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("lines");
        // Each row is named after its count. The cast to long long makes the %lld format match
        // whatever width qsizetype has.
        const auto row = [](qsizetype count, const char16_t *items, const char16_t *lines) {
            QTest::addRow("%lld", static_cast<long long>(count))
                << count << QString::fromUtf16(items) << QString::fromUtf16(lines);
        };
        // Zero takes the form of 5 for both nouns.
        row(0, u"0 предметов", u"0 строк");
        row(1, u"1 предмет", u"1 строка");
        row(2, u"2 предмета", u"2 строки");
        row(4, u"4 предмета", u"4 строки");
        row(5, u"5 предметов", u"5 строк");
        row(11, u"11 предметов", u"11 строк");
        row(12, u"12 предметов", u"12 строк");
        row(14, u"14 предметов", u"14 строк");
        row(21, u"21 предмет", u"21 строка");
        row(22, u"22 предмета", u"22 строки");
        row(25, u"25 предметов", u"25 строк");
        // 101 ends in 01 outside the teens, so it takes the singular form, as 1 and 21 do.
        row(101, u"101 предмет", u"101 строка");
        // 111 and 112 end in 11 and 12, so they take the form of 5 despite their last digits.
        row(111, u"111 предметов", u"111 строк");
        row(112, u"112 предметов", u"112 строк");
        // 1004 ends in 04, so it takes the form of 2.
        row(1004, u"1004 предмета", u"1004 строки");
    }
    void spokenCounts()
    {
        QFETCH(qsizetype, count);
        QFETCH(QString, items);
        QFETCH(QString, lines);
        QCOMPARE(itemCountText(count), items);
        QCOMPARE(lineCountText(count), lines);
        // The count label shows one form whatever the number; only what is spoken agrees.
        QCOMPARE(countText(count), QString::number(count) + u" предметов"_s);
        // The sentences that tell a count of items say it in the same words.
        QCOMPARE(foundSpoken(count), count == 0 ? u"Ничего не найдено"_s : u"Найдено: "_s + items);
        QCOMPARE(baseLoadedSpoken(count, true), u"База стафа перечитана: "_s + items);
        // Both counts of a history move go through the same words: the 0 before the arrow is
        // always "0 предметов".
        QCOMPARE(historyMoveSpoken(u"Возвращено", u"добавление"_s, 0, count),
                 u"Возвращено: добавление, 0 предметов → "_s + items);
    }

    void sentences_data()
    {
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("expected");
        // Each sentence is built when its row is added, so the test slot only compares two
        // finished strings.
        QTest::newRow("empty list") << listCountSpoken(0) << u"Список пуст"_s;
        QTest::newRow("list") << listCountSpoken(21) << u"Предметов в списке: 21"_s;
        QTest::newRow("nothing found") << foundSpoken(0) << u"Ничего не найдено"_s;
        QTest::newRow("found") << foundSpoken(3) << u"Найдено: 3 предмета"_s;
        // The before-count 21 takes the singular form and the after-count 0 takes the form of 5.
        QTest::newRow("undone") << historyMoveSpoken(u"Отменено", u"очистка"_s, 21, 0)
                                << u"Отменено: очистка, 21 предмет → 0 предметов"_s;
        QTest::newRow("packet") << packetSpoken(12) << u"Пакет в буфере обмена: 12 строк"_s;
        QTest::newRow("copied") << copiedSpoken(1) << u"Скопировано в буфер обмена: 1 строка"_s;
        QTest::newRow("nothing copied") << copiedSpoken(0) << u"Нечего копировать"_s;
        // Only the file name is kept from the full path.
        QTest::newRow("saved") << listSavedSpoken(u"/игра/списки/мой.txt"_s)
                               << u"Список сохранён в файл мой.txt"_s;
        // The flag chooses between "загружена" for a first load and "перечитана" for a reload.
        QTest::newRow("base") << baseLoadedSpoken(120, false)
                              << u"База стафа загружена: 120 предметов"_s;
        QTest::newRow("base again")
            << baseLoadedSpoken(1, true) << u"База стафа перечитана: 1 предмет"_s;
    }
    void sentences()
    {
        QFETCH(QString, said);
        QFETCH(QString, expected);
        QCOMPARE(said, expected);
    }
};

QTEST_GUILESS_MAIN(TestOutcomeWords)
#include "tst_outcomewords.moc"
