/*
 * Keeps the staff base and the capture file side by side, each with its own item index, and
 * rebuilds the combined item index whenever either one changes. A capture is scanned by
 * scanCaptureText, which needs no object and so can run on any thread, and then installed by
 * setScannedCapture. Both setters end in combine(), which compares headers by itemNameKey, hides
 * the staff index rows of replaced items and lays the captured rows over what remains. recordLines
 * reads the capture file first and the staff base second.
 */
#include "base/combinedbase.h"

#include "base/gamerecord.h"
#include "capture/capturefile.h"
#include "text/strops.h"

#include <QSet>

#include <algorithm>

// The generation goes up on every staff load, even when the lines are equal.
void CombinedBase::setStaffBase(StaffBase lines, ItemIndex index)
{
    m_staff = std::move(lines);
    m_staffIndex = std::move(index);
    ++m_staffGeneration;
    combine();
}

void CombinedBase::setCaptureText(QString text)
{
    setScannedCapture(scanCaptureText(std::move(text)));
}

CombinedBase::ScannedCapture CombinedBase::scanCaptureText(QString text)
{
    ScannedCapture scanned;
    // An empty text is not parsed. The empty base has no headers, so combine() hides nothing and
    // adds no alias rows.
    scanned.lines = text.isEmpty() ? StaffBase() : staffBaseFromText(std::move(text));
    scanned.index = ScanItemIndex(scanned.lines);
    return scanned;
}

void CombinedBase::setScannedCapture(ScannedCapture scanned)
{
    m_captured = std::move(scanned.lines);
    m_capturedIndex = std::move(scanned.index);
    combine();
}

// Every derived member is rebuilt from nothing, so the order in which the two bases were set does
// not matter.
void CombinedBase::combine()
{
    m_replacedHeaders.clear();
    m_capturedSpelling.clear();
    QList<qsizetype> hiddenRows;
    QList<ItemIndexRow> spelledAsStaff;
    // When the capture file holds two records whose names differ only in letter case, only the
    // first header is used. The later one would find the same staff records again.
    QSet<QString> named;
    const QList<qsizetype> &staffHeaders = m_staff.headerLines();
    for (qsizetype header : m_captured.headerLines()) {
        const QStringView name = itemIndexNameOf(m_captured.line(header));
        if (name.isEmpty() || named.contains(itemNameKey(name)))
            continue;
        named.insert(itemNameKey(name));
        for (qsizetype line : m_staff.headerLinesNamingItem(name)) {
            m_replacedHeaders.append(
                std::lower_bound(staffHeaders.cbegin(), staffHeaders.cend(), line)
                - staffHeaders.cbegin());
            // The staff index's row of the item goes. When the staff base spells the name
            // otherwise (in another letter case), the row comes back with the captured item's
            // fields, so that an entry named as the staff base names it finds the captured item.
            const QStringView staffName = itemIndexNameOf(m_staff.line(line));
            const qsizetype row = m_staffIndex.find(staffName);
            // The row is skipped when the staff index has no row under this spelling, or when the
            // row was already hidden through another staff header.
            if (row < 0 || hiddenRows.contains(row))
                continue;
            hiddenRows.append(row);
            // With the same spelling, the captured index's own row already answers look-ups, so no
            // alias is needed.
            if (staffName == name)
                continue;
            m_capturedSpelling.insert(staffName.toString(), name.toString());
            const qsizetype captured = m_capturedIndex.find(name);
            if (captured >= 0) {
                ItemIndexRow alias = m_capturedIndex.row(captured);
                alias.name = staffName.toString();
                spelledAsStaff.append(alias);
            }
        }
    }
    // The positions are sorted and made unique, so they come out ascending with each one listed
    // once.
    std::sort(m_replacedHeaders.begin(), m_replacedHeaders.end());
    m_replacedHeaders.erase(std::unique(m_replacedHeaders.begin(), m_replacedHeaders.end()),
                            m_replacedHeaders.end());
    std::sort(hiddenRows.begin(), hiddenRows.end());
    m_aliasRows = spelledAsStaff.size();
    // Alias rows follow all of the captured rows. m_aliasRows lets itemCount() leave them out.
    const ItemIndex over = spelledAsStaff.isEmpty()
        ? m_capturedIndex
        : ItemIndex(m_capturedIndex.rows() + spelledAsStaff);
    m_index = ItemIndex::layered(m_staffIndex, std::move(hiddenRows), over);
}

QString CombinedBase::capturedSpellingOf(QStringView staffName) const
{
    // The result is an empty QString when the name has no entry in the hash.
    return m_capturedSpelling.value(staffName.toString());
}

QStringList CombinedBase::recordLines(QStringView name) const
{
    // The capture file's record wins, and the staff base is read only when the capture file has
    // none.
    QStringList lines = staffRecordNamed(m_captured, name);
    return lines.isEmpty() ? staffRecordNamed(m_staff, name) : lines;
}
