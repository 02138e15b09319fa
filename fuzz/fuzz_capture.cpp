// «В базу» over an arbitrary capture file, paste and written records: the paste cut into
// records, the capture worked out, then worked out again on its own result, which must change
// nothing, and taken back.

#include "fuzzinput.h"

#include "base/gamerecord.h"
#include "capture/capturefile.h"
#include "treepad/treepad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    const QStringList parts = takeParts(input.restText(), 3);
    // A file that is not TreePad is refused before anything is worked out.
    const QString file = parts[0].isEmpty() || isTreePadText(parts[0]) ? parts[0] : QString();
    const IdentifyPaste paste = cutIdentifyPaste(parts[1]);
    FUZZ_CHECK(paste.records.isEmpty() != paste.reason.isEmpty());
    for (const IdentifiedRecord &record : paste.records) {
        FUZZ_CHECK(!record.lines.isEmpty());
        FUZZ_CHECK(sameItemName(identifyHeaderName(record.lines.first()), record.name));
        // Only a header line can hold an end line's marker, and such a paste is refused before
        // anything is worked out, since the line would end its node early.
        for (qsizetype k = 1; k < record.lines.size(); ++k)
            FUZZ_CHECK(!record.lines.at(k).contains(kTreePadEndMarker));
        if (record.lines.first().contains(kTreePadEndMarker))
            return 0;
    }
    const WrittenRecords written = WrittenRecords::fromText(parts[2]);
    FUZZ_CHECK(WrittenRecords::fromText(written.text()) == written);

    const StaffRecordLookup noStaff = [](QStringView) { return QStringList(); };
    const CapturePlan plan = planCapture(file, paste.records, written, noStaff);
    FUZZ_CHECK(plan.items.size() == paste.records.size());
    if (!plan.refusal.isEmpty()) {
        FUZZ_CHECK(!plan.changesFile && plan.text == file);
        return 0;
    }
    if (!plan.changesFile) {
        FUZZ_CHECK(plan.text == file);
        return 0;
    }
    FUZZ_CHECK(isTreePadText(plan.text));
    FUZZ_CHECK(treePadNodes(plan.text).size() >= treePadNodes(file).size());

    // The same paste again, over what it wrote, writes nothing.
    const CapturePlan again = planCapture(plan.text, paste.records, plan.written, noStaff);
    FUZZ_CHECK(!again.changesFile);

    const UndoPlan undo = planUndo(plan.text, plan.step, plan.written);
    FUZZ_CHECK(undo.removesFile == file.isEmpty());
    FUZZ_CHECK(undo.removesFile || isTreePadText(undo.text));
    return 0;
}
