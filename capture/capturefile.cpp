#include "capture/capturefile.h"

#include "base/gamerecord.h"
#include "base/recordmarkers.h"
#include "base/recordmerge.h"
#include "base/staffbase.h"
#include "text/error.h"
#include "text/linematch.h"
#include "text/plural.h"
#include "text/strops.h"
#include "treepad/treepad.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kRootTitle = u"Опознанные предметы";
constexpr QStringView kItemDepth = u"1";
constexpr QStringView kWrittenRecordsNote =
    u"# Tarnbook: записи, которые команда «В базу» последней записала в файл опознанных "
    u"предметов. По ним она отличает строки игры от строк, написанных игроком.";

[[noreturn]] void refuse(const QString &path, const QString &reason)
{
    throw TarnError(cannotCreateFileMessage(path, reason));
}

/// "записи 2 из 5 («длинный меч»)", or "записи «длинный меч»" for a paste of one record.
QString recordCalled(const QList<IdentifiedRecord> &records, qsizetype k)
{
    if (records.size() == 1)
        return u"записи «%1»"_s.arg(records.at(k).name);
    return u"записи %1 из %2 («%3»)"_s.arg(k + 1).arg(records.size()).arg(records.at(k).name);
}

/// Refuses a paste with a record that the file could not hold as it is, before anything is
/// written.
void checkRecordsFit(const QString &path, const QList<IdentifiedRecord> &records,
                     TextEncoding encoding)
{
    const QString nothingWritten = u"ничего не записано, файл не изменён"_s;
    for (qsizetype r = 0; r < records.size(); ++r) {
        const IdentifiedRecord &record = records.at(r);
        for (qsizetype k = 0; k < record.lines.size(); ++k) {
            const QString &line = record.lines.at(k);
            if (line.contains(kEndMarker))
                refuse(path,
                       u"строка %1 %2 содержит «<end node>», которым TreePad заканчивает "
                       u"узел; %3"_s.arg(k + 1)
                           .arg(recordCalled(records, r), nothingWritten));
            const qsizetype bad = firstUnwritableIndex(line, encoding);
            if (bad >= 0)
                refuse(path,
                       u"знака %1 из строки %2 %3 нет в кодировке %4, в которой записан "
                       u"файл; %5"_s.arg(describeCharacter(line, bad))
                           .arg(k + 1)
                           .arg(recordCalled(records, r), encodingName(encoding), nothingWritten));
        }
    }
}

constexpr QStringView kNothingWritten = u"ничего не записано, файл не изменён";

/// The folder whose journal a step of the capture file keeps: the capture file's own, the
/// working folder.
QString stepFolderOf(const QString &capturePath)
{
    return QFileInfo(capturePath).absolutePath();
}

/// Reads the capture file for a step: refused when it is not a TreePad file or holds bytes
/// that would not be written back the same.
PlayerFileRead readCaptureFileForStep(const QString &path, const QString &whatStays,
                                      const StopToken &stop)
{
    PlayerFileRead read = readPlayerFile(path, maxCaptureFileBytes, stop);
    requireWritesBack(read, whatStays);
    if (!read.decoded.text.isEmpty() && !isTreePadText(read.decoded.text))
        refuse(path,
               u"это не файл TreePad: его первая строка не «<Treepad version …>»; "_s + whatStays);
    return read;
}

/// The written records as they stand; none when the file is missing or cannot be read.
WrittenRecords readWrittenRecords(const QString &capturePath)
{
    try {
        const FileStamp stamp = readStampedFile(writtenRecordsPath(capturePath),
                                                maxCaptureFileBytes);
        if (stamp.exists)
            return WrittenRecords::fromText(decodeText(stamp.bytes).text);
    } catch (const TarnError &) {}
    return WrittenRecords();
}

/// The written records' part of a step: their new bytes, or none when no record is left.
void changeWrittenRecords(FileStep &step, const QString &capturePath, const WrittenRecords &before,
                          const WrittenRecords &after)
{
    const QString path = writtenRecordsPath(capturePath);
    if (before == after && (!after.isEmpty() || !QFileInfo::exists(path)))
        return;
    step.changeOwnFile(path,
                       after.isEmpty() ? std::nullopt
                                       : std::optional<QByteArray>(
                                           encodeText(after.text(), TextEncoding::Utf8Bom)));
}

/// The capture file's nodes as a capture changes them: edited and appended nodes are kept
/// as lines until the new text is made, in one pass, at the end.
class CaptureDocument
{
public:
    CaptureDocument(QStringView text, QStringView lineBreak)
        : m_original(text), m_lineBreak(lineBreak), m_treePad(text)
    {
        const QList<TreePadNode> &nodes = m_treePad.nodes();
        for (qsizetype k = 0; k < nodes.size(); ++k) {
            Node node;
            node.place = k;
            m_nodes.append(std::move(node));
            indexNames(m_nodes.size() - 1);
        }
    }

    /// The node holding an identify header of the item, and the header's line in it; the
    /// first such node in the file, then among the nodes appended.
    struct Found
    {
        qsizetype node = -1;
        qsizetype header = -1;
    };
    Found find(QStringView name) const
    {
        const auto it = m_byName.constFind(itemNameKey(name));
        if (it == m_byName.cend())
            return {};
        // The node titled with the item's name, as the capture made it, before any other
        // node that holds a copy of its record (a player's comparison, say).
        Found first;
        for (qsizetype k : it.value()) {
            const Node &node = m_nodes.at(k);
            if (node.removed)
                continue;
            const qsizetype header = headerIn(lines(k), name);
            if (header < 0)
                continue;
            if (sameItemName(titleOf(node), name))
                return {k, header};
            if (first.node < 0)
                first = {k, header};
        }
        return first;
    }

    /// The node's text lines as they stand: those of the text read are cut from it when asked
    /// for, so that a large file is not held twice.
    QList<QStringView> lines(qsizetype node) const
    {
        const Node &n = m_nodes.at(node);
        return n.edited || n.place < 0 ? n.lines
                                       : m_treePad.nodeLines(m_treePad.nodes().at(n.place));
    }

    void setLines(qsizetype node, QStringList lines)
    {
        Node &n = m_nodes[node];
        n.owned = std::move(lines);
        n.lines = lineViews(n.owned);
        n.edited = true;
        indexNames(node);
    }

    void append(const QString &title, const QStringList &lines)
    {
        Node node;
        node.title = title;
        node.edited = true;
        m_nodes.append(std::move(node));
        setLines(m_nodes.size() - 1, lines);
    }

    void remove(qsizetype node) { m_nodes[node].removed = true; }

    /// The node's title as it stands: the player may have renamed it.
    QStringView title(qsizetype node) const { return titleOf(m_nodes.at(node)); }
    /// Whether the node stands in the text read (not appended by this change).
    bool wasRead(qsizetype node) const { return m_nodes.at(node).place >= 0; }

    /// Whether a node of the text read has a node under it in the outline that is not
    /// removed: the nodes right after it that stand deeper are its children and theirs. A
    /// depth that is no number is taken as having one, so that no node is removed on a guess.
    bool hasChildLeft(qsizetype node) const
    {
        const QList<TreePadNode> &places = m_treePad.nodes();
        bool known = false;
        const int depth = places.at(node).depth.trimmed().toInt(&known);
        if (!known)
            return true;
        for (qsizetype k = node + 1; k < places.size(); ++k) {
            const int below = places.at(k).depth.trimmed().toInt(&known);
            if (!known)
                return true;
            if (below <= depth)
                return false;
            if (!m_nodes.at(k).removed)
                return true;
        }
        return false;
    }

    bool changed() const
    {
        return std::any_of(m_nodes.cbegin(), m_nodes.cend(),
                           [](const Node &n) { return n.edited || n.removed; });
    }

    /// Whether the text needs a line break at its end before a node is appended.
    bool needsBreakBeforeAppending() const
    {
        return !m_original.isEmpty() && !m_original.endsWith(u'\n') && !m_original.endsWith(u'\r');
    }
    /// Whether the text's last node has no end line: a node appended after it would be read
    /// as part of its text.
    bool lastNodeOpen() const
    {
        const QList<TreePadNode> &places = m_treePad.nodes();
        return !places.isEmpty() && places.last().endLine >= m_treePad.lineCount();
    }
    bool appends() const
    {
        return std::any_of(m_nodes.cbegin(), m_nodes.cend(),
                           [](const Node &node) { return node.place < 0 && !node.removed; });
    }

    /// Whether a node stands last in the text read and is removed.
    bool lastNodeRemoved() const
    {
        const QList<TreePadNode> &places = m_treePad.nodes();
        return std::any_of(m_nodes.cbegin(), m_nodes.cend(), [&](const Node &node) {
            return node.removed && node.place >= 0
                && places.at(node.place).end == m_original.size();
        });
    }

    /// The file's text with every change made; every byte not changed stays.
    QString text() const
    {
        const QList<TreePadNode> &places = m_treePad.nodes();
        QList<TextEdit> edits;
        QString appended;
        for (const Node &node : m_nodes) {
            if (node.place >= 0) {
                const TreePadNode &place = places.at(node.place);
                if (node.removed)
                    edits.append({place.start, place.end - place.start, QString()});
                else if (node.edited)
                    edits.append({place.textStart, place.textEnd - place.textStart,
                                  linesJoined(node.owned, m_lineBreak)});
            } else if (!node.removed) {
                appended += treePadNodeText(node.title, kItemDepth, node.owned, m_lineBreak);
            }
        }
        if (!appended.isEmpty()) {
            QString before;
            if (m_original.isEmpty())
                before = newTreePadText(kRootTitle, m_lineBreak);
            else if (needsBreakBeforeAppending())
                before = m_lineBreak.toString();
            if (!m_original.isEmpty() && places.isEmpty())
                before += treePadRootNodeText(kRootTitle, m_lineBreak);
            edits.append({m_original.size(), 0, before + appended});
        }
        return withEdits(m_original, edits);
    }

private:
    struct Node
    {
        qsizetype place = -1; ///< its place in the text read; -1 for a node appended
        QString title;        ///< of a node appended
        QList<QStringView> lines;
        QStringList owned; ///< the lines of a node edited or appended
        bool edited = false;
        bool removed = false;
    };

    QStringView titleOf(const Node &node) const
    {
        return node.place >= 0 ? QStringView(m_treePad.nodes().at(node.place).title)
                               : QStringView(node.title);
    }

    static qsizetype headerIn(const QList<QStringView> &lines, QStringView name)
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (sameItemName(identifyHeaderName(lines.at(i)), name))
                return i;
        }
        return -1;
    }

    void indexNames(qsizetype node)
    {
        for (QStringView line : lines(node)) {
            const QStringView name = identifyHeaderName(line);
            if (name.isEmpty())
                continue;
            QList<qsizetype> &nodes = m_byName[itemNameKey(name)];
            if (!nodes.contains(node)) {
                nodes.append(node);
                std::sort(nodes.begin(), nodes.end());
            }
        }
    }

    QStringView m_original;
    QStringView m_lineBreak; ///< the file's own, which every line written takes
    TreePadText m_treePad;
    QList<Node> m_nodes;
    QHash<QString, QList<qsizetype>> m_byName;
};

/// The stretch of a node that belongs to the item whose header is line `header`: up to the
/// next identify header or the node's end, the player's lines below the record included.
qsizetype itemStretchEnd(const QList<QStringView> &lines, qsizetype header)
{
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        if (!identifyHeaderName(lines.at(i)).isEmpty())
            return i;
    }
    return lines.size();
}

QStringList toStrings(const QList<QStringView> &lines, qsizetype from, qsizetype to)
{
    QStringList strings;
    strings.reserve(to - from);
    for (qsizetype i = from; i < to; ++i)
        strings.append(lines.at(i).toString());
    return strings;
}

/// The lines of a record cut from a node by the game's rule that the captured record accounts
/// for: those it holds again, and each line it replaces by one of its own (in order, as the
/// change window pairs them). A line it has no counterpart for may be a note the player typed
/// under a line, and is no game line.
QStringList linesTheCaptureAccountsFor(const QStringList &cut, const QStringList &captured)
{
    const QList<qsizetype> partner = matchLines(lineViews(cut), lineViews(captured));
    QStringList accounted;
    QList<qsizetype> unpaired;
    qsizetype added = 0;
    qsizetype j = 0;
    const auto pairUp = [&] {
        for (qsizetype k = 0; k < std::min(unpaired.size(), added); ++k)
            accounted.append(cut.at(unpaired.at(k)));
        unpaired.clear();
        added = 0;
    };
    for (qsizetype i = 0; i < cut.size(); ++i) {
        if (partner.at(i) < 0) {
            unpaired.append(i);
            continue;
        }
        added += partner.at(i) - j;
        pairUp();
        accounted.append(cut.at(i));
        j = partner.at(i) + 1;
    }
    added += captured.size() - j;
    pairUp();
    return accounted;
}

/// The game's lines of the item in its stretch of a node (beginning at its header): what the
/// written records hold for it; without them (a file from before they were kept), the record
/// the game's rule cuts there, as far as the captured record accounts for its lines, so that
/// no line that may be the player's is taken for the game's.
QStringList gameLinesIn(const QList<QStringView> &stretch,
                        const std::optional<QStringList> &written, const QStringList &captured)
{
    if (written && !written->isEmpty())
        return *written;
    const qsizetype end = gameRecordEnd(0, stretch.size(),
                                        [&stretch](qsizetype i) { return stretch.at(i); });
    return linesTheCaptureAccountsFor(toStrings(stretch, 0, end), captured);
}

/// The lines of `game` that the stretch still holds: a game line the player deleted is not
/// brought back when a capture is taken back.
QStringList linesHeld(const QStringList &game, const QList<QStringView> &stretch)
{
    const QList<qsizetype> partner = matchLines(lineViews(game), stretch);
    QStringList held;
    for (qsizetype i = 0; i < game.size(); ++i) {
        if (partner.at(i) >= 0)
            held.append(game.at(i));
    }
    return held;
}

/// The node's lines with the item's stretch replaced by `stretch`.
QStringList withStretch(const QList<QStringView> &lines, qsizetype from, qsizetype to,
                        const QStringList &stretch)
{
    QStringList result = toStrings(lines, 0, from);
    result += stretch;
    result += toStrings(lines, to, lines.size());
    return result;
}

bool sameLines(const QStringList &a, const QList<QStringView> &b, qsizetype from, qsizetype to)
{
    if (a.size() != to - from)
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i) != b.at(from + i))
            return false;
    }
    return true;
}

} // namespace

QString writtenRecordsPath(const QString &capturePath)
{
    const QFileInfo info(capturePath);
    const QString name = info.completeBaseName() + u"-written.txt"_s;
    const QString folder = info.path();
    return folder == u"."_s && !capturePath.startsWith(u"./"_s) ? name : folder + u'/' + name;
}

std::optional<QStringList> WrittenRecords::find(QStringView name) const
{
    const auto it = m_records.constFind(itemNameKey(name));
    if (it == m_records.cend())
        return std::nullopt;
    return it.value();
}

void WrittenRecords::set(const QString &name, const QStringList &record)
{
    m_records.insert(itemNameKey(name), record);
}

void WrittenRecords::remove(QStringView name)
{
    m_records.remove(itemNameKey(name));
}

QString WrittenRecords::text() const
{
    QStringList keys = m_records.keys();
    std::sort(keys.begin(), keys.end());
    QString text = kWrittenRecordsNote.toString() + u"\r\n\r\n"_s;
    for (const QString &key : keys)
        text += crlfJoined(m_records.value(key)) + u"\r\n"_s;
    return text;
}

WrittenRecords WrittenRecords::fromText(QStringView text)
{
    // The file holds records as the game prints them, so they are cut as a paste is.
    WrittenRecords records;
    for (const IdentifiedRecord &record : cutIdentifyPaste(text).records)
        records.set(record.name, record.lines);
    return records;
}

QStringList staffRecordNamed(const StaffBase &base, QStringView name)
{
    QStringList lines;
    if (name.isEmpty())
        return lines;
    for (qsizetype header : base.headerLinesNamingItem(name)) {
        if (identifyHeaderName(base.line(header)).isEmpty())
            continue;
        const qsizetype end = gameRecordEnd(header, base.lineCount(),
                                            [&base](qsizetype i) { return base.line(i); });
        for (qsizetype i = header; i < end; ++i)
            lines.append(base.line(i).toString());
        break;
    }
    return lines;
}

CapturePlan planCapture(QStringView text, const QList<IdentifiedRecord> &records,
                        const WrittenRecords &written, const StaffRecordLookup &staffRecord,
                        QStringView lineBreak)
{
    CapturePlan plan;
    plan.written = written;
    CaptureDocument document(text, lineBreak);
    // An item identified twice in one paste: its last identification is the one written, and
    // an earlier one is told as what became of the item.
    QHash<QString, qsizetype> lastOfItem;
    for (qsizetype k = 0; k < records.size(); ++k)
        lastOfItem.insert(itemNameKey(records.at(k).name), k);
    QHash<qsizetype, qsizetype> toldAs; ///< an earlier record -> the last one of its item
    for (qsizetype k = 0; k < records.size(); ++k) {
        const IdentifiedRecord &record = records.at(k);
        const qsizetype last = lastOfItem.value(itemNameKey(record.name));
        if (last != k) {
            toldAs.insert(k, last);
            plan.items.append(CapturedItem());
            continue;
        }
        CapturedItem item;
        item.name = record.name;
        item.current = record.lines;
        CaptureStep::Item change;
        change.name = record.name;
        change.after = record.lines;
        change.writtenBefore = plan.written.find(record.name);

        const CaptureDocument::Found found = document.find(record.name);
        if (found.node >= 0) {
            const QList<QStringView> &lines = document.lines(found.node);
            const qsizetype end = itemStretchEnd(lines, found.header);
            const QList<QStringView> stretch = lines.mid(found.header, end - found.header);
            const QStringList game = gameLinesIn(stretch, change.writtenBefore, record.lines);
            const QStringList merged = mergeRecord(game, stretch, record.lines);
            item.previousFrom = CapturedItem::Previous::CaptureFile;
            item.previous = linesHeld(game, stretch);
            if (sameLines(merged, lines, found.header, end)) {
                item.outcome = CapturedItem::Outcome::Identical;
            } else {
                item.outcome = CapturedItem::Outcome::Updated;
                change.before = item.previous;
                document.setLines(found.node, withStretch(lines, found.header, end, merged));
                plan.step.items.append(change);
            }
        } else {
            item.previous = staffRecord ? staffRecord(record.name) : QStringList();
            if (!item.previous.isEmpty())
                item.previousFrom = CapturedItem::Previous::StaffBase;
            if (!item.previous.isEmpty() && sameRecord(item.previous, record.lines)) {
                item.outcome = CapturedItem::Outcome::Identical;
            } else {
                item.outcome = CapturedItem::Outcome::Added;
                change.addedNode = true;
                document.append(record.name, record.lines);
                plan.step.items.append(change);
            }
        }
        if (item.outcome != CapturedItem::Outcome::Identical)
            plan.written.set(record.name, record.lines);
        plan.items.append(item);
    }
    for (auto it = toldAs.cbegin(); it != toldAs.cend(); ++it)
        plan.items[it.key()] = plan.items.at(it.value());
    if (document.appends() && document.lastNodeOpen()) {
        plan.refusal = u"последний узел файла не закончен строкой «<end node>» (файл записан не "
                       u"до конца?): новый узел стал бы его частью. Откройте и сохраните файл в "
                       u"TreePad; ничего не записано, файл не изменён"_s;
        plan.text = text.toString();
        plan.step.items.clear();
        return plan;
    }
    plan.text = document.changed() ? document.text() : text.toString();
    // Records of one item that undo each other (two identifications in one paste, taken again)
    // leave the file as it was: nothing to write.
    plan.changesFile = plan.text != text;
    if (!plan.changesFile)
        plan.step.items.clear();
    if (plan.changesFile && text.isEmpty())
        plan.step.createdText = plan.text;
    plan.step.addedLineBreak = document.needsBreakBeforeAppending()
        && std::any_of(plan.step.items.cbegin(), plan.step.items.cend(),
                       [](const CaptureStep::Item &item) { return item.addedNode; });
    return plan;
}

UndoPlan planUndo(QStringView text, const CaptureStep &step, const WrittenRecords &written,
                  QStringView lineBreak)
{
    UndoPlan plan;
    plan.written = written;
    if (!step.createdText.isNull() && text == step.createdText) {
        plan.removesFile = true;
        for (const CaptureStep::Item &item : step.items) {
            plan.names.append(item.name);
            plan.written.remove(item.name);
        }
        return plan;
    }
    CaptureDocument document(text, lineBreak);
    for (qsizetype k = step.items.size() - 1; k >= 0; --k) {
        const CaptureStep::Item &item = step.items.at(k);
        plan.names.prepend(item.name);
        if (item.writtenBefore)
            plan.written.set(item.name, *item.writtenBefore);
        else
            plan.written.remove(item.name);
        const CaptureDocument::Found found = document.find(item.name);
        if (found.node < 0)
            continue; // the player took the item's node out since
        const QList<QStringView> &lines = document.lines(found.node);
        const qsizetype end = itemStretchEnd(lines, found.header);
        const QStringList merged = mergeRecord(
            item.after, lines.mid(found.header, end - found.header), item.before);
        const QStringList node = withStretch(lines, found.header, end, merged);
        // The node the capture added goes with it, unless the player made it theirs since:
        // wrote in it, renamed it, or hung nodes of their own under it, which must keep
        // their parent. Then only the game's lines leave it.
        const bool onlyBlankLines = std::all_of(
            node.cbegin(), node.cend(), [](const QString &line) { return isBlankText(line); });
        const bool stillTheCapture = item.addedNode && onlyBlankLines
            && document.wasRead(found.node) && document.title(found.node) == item.name
            && !document.hasChildLeft(found.node);
        if (stillTheCapture)
            document.remove(found.node);
        else
            document.setLines(found.node, node);
    }
    plan.text = document.changed() ? document.text() : text.toString();
    // The line break the capture put before the nodes it appended goes with them.
    if (step.addedLineBreak && document.lastNodeRemoved() && plan.text.endsWith(lineBreak))
        plan.text.chop(lineBreak.size());
    return plan;
}

MoveOutPlan planMoveOut(QStringView text, const QList<MovedRecord> &moved,
                        const WrittenRecords &written, QStringView lineBreak)
{
    MoveOutPlan plan;
    plan.written = written;
    CaptureDocument document(text, lineBreak);
    QList<qsizetype> emptied;
    for (const MovedRecord &record : moved) {
        plan.written.remove(record.name);
        const CaptureDocument::Found found = document.find(record.name);
        if (found.node < 0)
            continue;
        const QList<QStringView> &lines = document.lines(found.node);
        const qsizetype end = itemStretchEnd(lines, found.header);
        const QList<QStringView> stretch = lines.mid(found.header, end - found.header);
        QStringList game = record.lines;
        if (game.isEmpty()) {
            const qsizetype recordEnd = gameRecordEnd(
                0, stretch.size(), [&stretch](qsizetype i) { return stretch.at(i); });
            game = toStrings(stretch, 0, recordEnd);
        }
        // The record's lines turned into none: the game's go, the player's stay where they are.
        const QStringList left = mergeRecord(game, stretch, QStringList());
        const QStringList node = withStretch(lines, found.header, end, left);
        plan.names.append(record.name);
        document.setLines(found.node, node);
        if (std::all_of(node.cbegin(), node.cend(),
                        [](const QString &line) { return isBlankText(line); }))
            emptied.append(found.node);
    }
    // From the last node up, so that a node whose only children go with the move goes too.
    std::sort(emptied.begin(), emptied.end(), std::greater<>());
    emptied.erase(std::unique(emptied.begin(), emptied.end()), emptied.end());
    for (qsizetype node : emptied) {
        if (!document.hasChildLeft(node))
            document.remove(node);
    }
    plan.text = document.changed() ? document.text() : text.toString();
    plan.changesFile = plan.text != text;
    if (plan.changesFile && plan.text == newTreePadText(kRootTitle, lineBreak)) {
        plan.removesFile = true;
        plan.written = WrittenRecords();
    }
    return plan;
}

CaptureOutcome captureRecords(const QString &path, const QList<IdentifiedRecord> &records,
                              const StaffRecordLookup &staffRecord, const StopToken &stop)
{
    for (int attempt = 0; attempt < kFileStepTries; ++attempt) {
        PlayerFileRead read = readCaptureFileForStep(path, kNothingWritten.toString(), stop);
        checkRecordsFit(path, records, read.decoded.encoding);
        const WrittenRecords written = readWrittenRecords(path);
        CapturePlan plan = planCapture(read.decoded.text, records, written, staffRecord,
                                       read.lineBreak);
        stop.throwIfStopped();
        if (read.exists)
            plan.step.createdText = QString(); // an empty file was there: undo keeps it
        if (!plan.refusal.isEmpty())
            refuse(path, plan.refusal);
        FileStep step(stepFolderOf(path));
        if (plan.changesFile) {
            // The text read is no longer needed: its memory goes before the new bytes are made.
            read.decoded.text = QString();
            step.changePlayerFile(read,
                                  playerFileBytes(read, plan.text, kNothingWritten.toString()));
        }
        changeWrittenRecords(step, path, written, plan.written);
        if (step.commit() == FileStep::Result::FileMoved)
            continue; // an outliner saved the file meanwhile: read it and merge again
        CaptureOutcome outcome;
        outcome.items = std::move(plan.items);
        outcome.written = plan.changesFile;
        if (plan.changesFile) {
            outcome.fileText = std::move(plan.text);
            outcome.step = std::move(plan.step);
        } else {
            outcome.fileText = std::move(read.decoded.text);
        }
        return outcome;
    }
    refuse(path,
           u"другая программа всё время записывает этот файл; ничего не записано, файл не "
           u"изменён"_s);
}

QString undoCapture(const QString &path, const CaptureStep &step, const StopToken &stop)
{
    const QString nothingUndone = u"ничего не отменено, файл не изменён"_s;
    for (int attempt = 0; attempt < kFileStepTries; ++attempt) {
        PlayerFileRead read = readCaptureFileForStep(path, nothingUndone, stop);
        const WrittenRecords written = readWrittenRecords(path);
        UndoPlan plan = planUndo(read.decoded.text, step, written, read.lineBreak);
        FileStep fileStep(stepFolderOf(path));
        const bool changesFile = plan.removesFile || plan.text != read.decoded.text;
        if (plan.removesFile)
            fileStep.changePlayerFile(read, std::nullopt);
        else if (changesFile)
            fileStep.changePlayerFile(read, playerFileBytes(read, plan.text, nothingUndone));
        changeWrittenRecords(fileStep, path, written, plan.written);
        if (fileStep.commit() == FileStep::Result::FileMoved)
            continue;
        if (plan.removesFile)
            return QString();
        return changesFile ? std::move(plan.text) : std::move(read.decoded.text);
    }
    refuse(path,
           u"другая программа всё время записывает этот файл; ничего не отменено, файл не "
           u"изменён"_s);
}

CaptureFileMoveOut planCaptureFileMoveOut(const PlayerFileRead &read,
                                          const QList<MovedRecord> &moved)
{
    CaptureFileMoveOut out;
    const WrittenRecords written = readWrittenRecords(read.path);
    const MoveOutPlan plan = planMoveOut(read.decoded.text, moved, written, read.lineBreak);
    out.names = plan.names;
    if (!plan.changesFile)
        return out;
    out.changesFile = true;
    out.removesFile = plan.removesFile;
    out.text = plan.text;
    if (!plan.removesFile)
        out.bytes = playerFileBytes(read, plan.text, u"ничего не записано, файлы не изменены"_s);
    out.writtenRecordsPath = writtenRecordsPath(read.path);
    out.writtenRecordsChange = written != plan.written || !plan.written.isEmpty();
    if (!plan.written.isEmpty())
        out.writtenRecords = encodeText(plan.written.text(), TextEncoding::Utf8Bom);
    if (plan.written.isEmpty() && !QFileInfo::exists(out.writtenRecordsPath))
        out.writtenRecordsChange = false;
    return out;
}

void addToStep(FileStep &step, const PlayerFileRead &read, const CaptureFileMoveOut &out)
{
    if (!out.changesFile)
        return;
    step.changePlayerFile(read,
                          out.removesFile ? std::nullopt : std::optional<QByteArray>(out.bytes));
    if (out.writtenRecordsChange)
        step.changeOwnFile(out.writtenRecordsPath, out.writtenRecords);
}

QString readCaptureFileText(const QString &path)
{
    const FileStamp stamp = readStampedFile(path, maxCaptureFileBytes);
    return stamp.exists ? decodeText(stamp.bytes).text : QString();
}

QString captureSummary(const CapturedItem &item, const RecordDiff &diff)
{
    using Outcome = CapturedItem::Outcome;
    if (item.outcome == Outcome::Identical)
        return u"%1: запись та же, файл не изменён"_s.arg(item.name);
    if (item.previousFrom == CapturedItem::Previous::None)
        return u"В базу: %1, новый предмет"_s.arg(item.name);
    const auto linesCount = [](qsizetype n, QStringView one, QStringView few, QStringView many) {
        return russianPlural(n, one, few, many).toString() + u' '
            + countedText(n, u"строка", u"строки", u"строк");
    };
    QStringList parts;
    if (diff.changed > 0)
        parts.append(linesCount(diff.changed, u"изменилась", u"изменились", u"изменилось"));
    if (diff.added > 0)
        parts.append(linesCount(diff.added, u"добавлена", u"добавлены", u"добавлено"));
    if (diff.removed > 0)
        parts.append(linesCount(diff.removed, u"удалена", u"удалены", u"удалено"));
    if (parts.isEmpty())
        parts.append(u"изменились только заметки вокруг записи"_s);
    return u"%1 обновлён: %2"_s.arg(item.name, parts.join(u", "_s));
}

QString captureTotals(const QList<CapturedItem> &items)
{
    qsizetype added = 0, updated = 0, same = 0;
    for (const CapturedItem &item : items) {
        switch (item.outcome) {
        case CapturedItem::Outcome::Added: ++added; break;
        case CapturedItem::Outcome::Updated: ++updated; break;
        case CapturedItem::Outcome::Identical: ++same; break;
        }
    }
    QStringList parts{countedText(items.size(), u"предмет", u"предмета", u"предметов")};
    if (added > 0)
        parts.append(countedText(added, u"новый", u"новых", u"новых"));
    if (updated > 0)
        parts.append(countedText(updated, u"обновлён", u"обновлено", u"обновлено"));
    if (same > 0)
        parts.append(u"%1 без изменений"_s.arg(same));
    return u"В базу: "_s + parts.join(u", "_s);
}
