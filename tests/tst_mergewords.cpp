// What the merge of bases says in words: the summary after it, the preview's totals, its group
// headings and its choices.

#include "merge/mergewords.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

// Registers MergeTotals with Qt's meta-type system so that QTest::addColumn<MergeTotals> and
// QFETCH can carry it through a data row.
Q_DECLARE_METATYPE(MergeTotals)

class TestMergeWords : public QObject
{
    Q_OBJECT

private slots:
    /// Each count agrees with its number (1, 2, 5, 11, 21 and the teens), and a part that
    /// counts nothing is not said.
    void summary_data()
    {
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("updated");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("expected");
        // Each row passes its expected text as a UTF-16 literal so the Cyrillic reaches QString
        // without depending on the narrow-string encoding, and streams the four counts in the
        // order their columns were added.
        const auto row = [](const char *name, int added, int updated, int deleted, int kept,
                            const char16_t *expected) {
            QTest::newRow(name) << added << updated << deleted << kept
                                << QString::fromUtf16(expected);
        };
        // All four counts at zero give one fixed sentence instead of an empty list after the
        // colon.
        row("nothing", 0, 0, 0, 0, u"Объединено: ничего не изменилось");
        row("all ones", 1, 1, 1, 1,
            u"Объединено: 1 новый, 1 обновлён, 1 удалён, 1 конфликт оставлен как у вас");
        // Count 2 checks the form shared by 2 to 4: "новых" stays plural and the past participles
        // end in -ы.
        row("all twos", 2, 2, 2, 2,
            u"Объединено: 2 новых, 2 обновлены, 2 удалены, 2 конфликта оставлены как у вас");
        // Count 5 checks the form used for 5 to 20 and for zero, which differs from the form for 2
        // in every part.
        row("all fives", 5, 5, 5, 5,
            u"Объединено: 5 новых, 5 обновлено, 5 удалено, 5 конфликтов оставлено как у вас");
        // 21 ends in 1 and is not a teen, so every part returns to the singular form of 1.
        row("all twenty-ones", 21, 21, 21, 21,
            u"Объединено: 21 новый, 21 обновлён, 21 удалён, 21 конфликт оставлен как у вас");
        // 11, 12 and 14 end in 1, 2 and 4, yet each takes the form of 5. 111 shows that the check
        // uses the last two digits and not the size of the number.
        row("teens", 11, 12, 14, 111,
            u"Объединено: 11 новых, 12 обновлено, 14 удалено, 111 конфликтов оставлено как у "
            u"вас");
        // The part with zero deletions is dropped and the commas join only the parts that remain.
        // 120 takes the form of 5, and 3 takes the form of 2.
        row("usual merge", 120, 14, 0, 3,
            u"Объединено: 120 новых, 14 обновлено, 3 конфликта оставлены как у вас");
        // A single non-zero part is said alone, with no comma after it.
        row("only added", 1, 0, 0, 0, u"Объединено: 1 новый");
        row("only updated", 0, 22, 0, 0, u"Объединено: 22 обновлены");
        row("only deleted", 0, 0, 3, 0, u"Объединено: 3 удалены");
        row("only conflicts kept", 0, 0, 0, 4, u"Объединено: 4 конфликта оставлены как у вас");
    }
    void summary()
    {
        QFETCH(int, added);
        QFETCH(int, updated);
        QFETCH(int, deleted);
        QFETCH(int, kept);
        QFETCH(QString, expected);
        // Only the four counts are set, so the expected text is built from them alone.
        MergeResult result;
        result.added = added;
        result.updated = updated;
        result.deleted = deleted;
        result.keptConflicts = kept;
        QCOMPARE(mergeSummary(result), expected);
    }

    /// Every offered group is told, a zero too; of the items only counted, the identical ones
    /// always, those kept as the player's own and those declined before only when there are any.
    void totals_data()
    {
        QTest::addColumn<MergeTotals>("totals");
        QTest::addColumn<QString>("expected");
        // Default totals show that each offered group is said even at 0. Of the counted-only tail
        // after the semicolon, only the identical count stays.
        QTest::newRow("nothing") << MergeTotals{}
                                 << u"Новых у них: 0, изменено у них: 0, изменено только у вас: "
                                    u"0, конфликтов: 0, удалено у них: 0, повторов: 0; "
                                    u"одинаковых: 0"_s;
        // Designated initializers leave the duplicates and the later counted fields at zero.
        // Duplicates are still said as 0, while the tail parts beyond the identical count are left
        // out.
        QTest::newRow("usual") << MergeTotals{.added = 120,
                                              .changedByThem = 14,
                                              .changedByMe = 2,
                                              .conflicts = 3,
                                              .deletedByThem = 1,
                                              .identical = 9800}
                               << u"Новых у них: 120, изменено у них: 14, изменено только у вас: "
                                  u"2, конфликтов: 3, удалено у них: 1, повторов: 0; "
                                  u"одинаковых: 9800"_s;
        // Positional aggregate initialization fills the fields in declaration order. Giving them 1
        // to 10 lets the expected text show that each field lands in its own phrase, in that
        // order, with none said twice.
        QTest::newRow("each counted once")
            << MergeTotals{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}
            << u"Новых у них: 1, изменено у них: 2, изменено только у вас: 3, конфликтов: 4, "
               u"удалено у них: 5, повторов: 6; одинаковых: 7, есть только у вас: 8, удалено у "
               u"вас: 9, отклонено раньше: 10"_s;
    }
    void totals()
    {
        QFETCH(MergeTotals, totals);
        QFETCH(QString, expected);
        QCOMPARE(mergeTotalsText(totals), expected);
    }

    /// Each group and each choice has words of its own, so that no two read alike.
    void groupsAndChoices()
    {
        const QList<MergeGroup> groups = {MergeGroup::New,           MergeGroup::ChangedByThem,
                                          MergeGroup::ChangedByMe,   MergeGroup::Conflict,
                                          MergeGroup::DeletedByThem, MergeGroup::Duplicate};
        // The titles go into a set, so its size matches the group count only when no two titles
        // are equal.
        QSet<QString> titles;
        for (MergeGroup group : groups)
            titles.insert(mergeGroupTitle(group));
        QCOMPARE(titles.size(), groups.size());
        // An empty title would still count as one distinct set member, so it is checked for
        // separately.
        QVERIFY(!titles.contains(QString()));
        // One title is pinned exactly, so the text for changes made only on the player's side
        // still says that they are kept.
        QCOMPARE(mergeGroupTitle(MergeGroup::ChangedByMe), u"Изменены только у вас (оставлены)"_s);

        const QList<MergeChoice> choices = {MergeChoice::KeepMine, MergeChoice::TakeTheirs,
                                            MergeChoice::TakeMerged, MergeChoice::Delete};
        QSet<QString> words;
        for (MergeChoice choice : choices)
            words.insert(mergeChoiceText(choice));
        // Comparing with the whole expected set fixes each word. Because four choices give four
        // members, it also shows that no two choices share words.
        QCOMPARE(words,
                 (QSet<QString>{u"Оставить мою"_s, u"Взять их"_s, u"Взять объединённую"_s,
                                u"Удалить"_s}));
    }
};

// Generates a main that runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMergeWords)
#include "tst_mergewords.moc"
