// The merge of bases over arbitrary texts: my base, theirs, the stored copy and the declined
// records; the merge worked out, applied with choices picked at random among those offered,
// and the result read again: still a TreePad text when mine was, every node no choice
// touched there byte for byte, and every item moved the same in both.

#include "fuzzinput.h"

#include "base/gamerecord.h"
#include "merge/basemerge.h"
#include "text/strops.h"
#include "treepad/treepad.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    quint32 random = input.takeByte();
    const bool withStored = input.takeBool();
    const QStringList parts = takeParts(input.restText(), 4);
    const QString &mine = parts[0];
    const QString &theirs = parts[1];
    const DeclinedRecords declined = DeclinedRecords::fromText(parts[3]);
    FUZZ_CHECK(DeclinedRecords::fromText(declined.text()) == declined);

    const MergePlan plan = planMerge(
        mine, theirs, withStored ? std::optional<QStringView>(parts[2]) : std::nullopt, declined);
    if (!plan.refusal.isEmpty())
        FUZZ_CHECK(plan.items.isEmpty());
    MergeTotals counted;
    for (const MergeItem &item : plan.items) {
        FUZZ_CHECK(!item.choices.isEmpty() && item.choice == item.choices.first());
        FUZZ_CHECK(item.merged.has_value() == item.choices.contains(MergeChoice::TakeMerged));
        FUZZ_CHECK(item.group != MergeGroup::Duplicate || !item.duplicateNote.isEmpty());
        switch (item.group) {
        case MergeGroup::New: ++counted.added; break;
        case MergeGroup::ChangedByThem: ++counted.changedByThem; break;
        case MergeGroup::ChangedByMe: ++counted.changedByMe; break;
        case MergeGroup::Conflict: ++counted.conflicts; break;
        case MergeGroup::DeletedByThem: ++counted.deletedByThem; break;
        case MergeGroup::Duplicate: ++counted.duplicates; break;
        }
    }
    FUZZ_CHECK(counted.added == plan.totals.added && counted.conflicts == plan.totals.conflicts
               && counted.duplicates == plan.totals.duplicates);

    // Choices at random among those offered (a small generator seeded from the input).
    QList<MergeChoice> choices;
    QSet<QString> changedItems; ///< items whose record in my text a choice changes
    for (const MergeItem &item : plan.items) {
        random = random * 1103515245u + 12345u;
        const MergeChoice choice = item.choices.at((random >> 16) % item.choices.size());
        choices.append(choice);
        if (choice != MergeChoice::KeepMine && item.group != MergeGroup::New)
            changedItems.insert(itemNameKey(item.name));
    }
    const MergeResult result = applyMerge(mine, theirs, plan, choices, declined);
    if (!plan.refusal.isEmpty() || plan.items.isEmpty()) {
        FUZZ_CHECK(!plan.refusal.isEmpty() || !result.changesText);
        FUZZ_CHECK(plan.refusal.isEmpty() || result.text == mine);
    }
    FUZZ_CHECK(result.changesText == (result.text != mine));
    // Keeping mine everywhere changes nothing.
    FUZZ_CHECK(applyMerge(mine, theirs, plan,
                          QList<MergeChoice>(plan.items.size(), MergeChoice::KeepMine), declined)
                   .text
               == mine);
    if (!isTreePadText(mine) || !plan.refusal.isEmpty())
        return 0;
    FUZZ_CHECK(isTreePadText(result.text));

    // Every node of mine that holds no record a choice changed is there as it was, in order;
    // only the line break after the last one may be new.
    const TreePadText before(mine);
    const TreePadText after(result.text);
    qsizetype next = 0;
    for (const TreePadNode &node : before.nodes()) {
        bool touched = false;
        for (QStringView line : before.nodeLines(node)) {
            const QStringView name = identifyHeaderName(line);
            if (!name.isEmpty() && changedItems.contains(itemNameKey(name)))
                touched = true;
        }
        if (touched)
            continue;
        const auto bytes = [](QStringView text, const TreePadNode &n) {
            QStringView view = text.sliced(n.start, n.end - n.start);
            while (view.endsWith(u'\n') || view.endsWith(u'\r'))
                view.chop(1);
            return view;
        };
        const QStringView was = bytes(mine, node);
        while (next < after.nodes().size() && bytes(result.text, after.nodes().at(next)) != was)
            ++next;
        FUZZ_CHECK(next < after.nodes().size());
        ++next;
    }

    // Every item moved is the same in both now, and once in my text.
    const MergePlan again = planMerge(result.text, theirs, std::nullopt, {});
    FUZZ_CHECK(again.refusal.isEmpty());
    QSet<QString> moved;
    for (const QString &name : result.movedNames)
        moved.insert(itemNameKey(name));
    for (const MergeItem &item : again.items)
        FUZZ_CHECK(!moved.contains(itemNameKey(item.name)));
    return 0;
}
