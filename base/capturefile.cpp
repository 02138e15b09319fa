#include "base/capturefile.h"

#include "base/gamerecord.h"
#include "base/recordmarkers.h"
#include "base/recordmerge.h"
#include "base/staffbase.h"
#include "base/treepad.h"
#include "text/error.h"
#include "text/linematch.h"
#include "text/plural.h"
#include "text/strops.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Ansi: return u"Windows-1251"_s;
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom: return u"UTF-8"_s;
    case TextEncoding::Utf16LeBom:
    case TextEncoding::Utf16BeBom: return u"UTF-16"_s;
    }
    return QString();
}

QString describeCharacter(QStringView s, qsizetype i)
{
    char32_t code = s.at(i).unicode();
    QStringView shown = s.sliced(i, 1);
    if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
        shown = s.sliced(i, 2);
    } else if (s.at(i).isSurrogate()) {
        shown = QStringView();
    }
    return u"«%1» (U+%2)"_s.arg(
        shown.toString(), QString::number(quint32(code), 16).toUpper().rightJustified(4, u'0'));
}

namespace {

constexpr QStringView kRootTitle = u"Опознанные предметы";
constexpr QStringView kItemDepth = u"1";
constexpr QStringView kWrittenRecordsNote =
    u"# Tarnbook: записи, которые команда «В базу» последней записала в файл опознанных "
    u"предметов. По ним она отличает строки игры от строк, написанных игроком.";
/// How many times a capture reads and merges again when an outliner keeps saving the file.
constexpr int kWriteTries = 5;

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

/// The capture file as it was read: its stamp, its text and the encoding it is written in.
struct CaptureFileNow
{
    FileStamp stamp;
    QString text;
    TextEncoding encoding = TextEncoding::Ansi;
};

/// Reads the file and makes sure that what is not changed will be written back byte for
/// byte: a file whose bytes do not come back the same from their text (broken UTF-8, say)
/// is refused rather than changed.
CaptureFileNow readCaptureFileNow(const QString &path)
{
    CaptureFileNow now;
    now.stamp = readStampedFile(path, maxCaptureFileBytes);
    if (!now.stamp.exists)
        return now;
    DecodedText decoded = decodeText(now.stamp.bytes);
    if (encodeText(decoded.text, decoded.encoding) != now.stamp.bytes)
        refuse(path,
               u"в файле есть байты, которые нельзя записать обратно такими же; "
               u"файл не изменён"_s);
    if (!decoded.text.isEmpty() && !isTreePadText(decoded.text))
        refuse(path,
               u"это не файл TreePad: его первая строка не «<Treepad version …>»; "
               u"файл не изменён"_s);
    now.text = std::move(decoded.text);
    now.encoding = decoded.encoding;
    return now;
}

/// The bytes of the new text in the file's encoding, once they are sure to read back as it.
QByteArray captureFileBytes(const QString &path, const QString &text, TextEncoding encoding)
{
    QByteArray bytes = encodeText(text, encoding);
    if (decodeText(bytes).text != text)
        refuse(path,
               u"файл не прочитался бы обратно таким, каким записан бы был; "
               u"файл не изменён"_s);
    return bytes;
}

/// The written records file as it was read, to be put back when the capture file cannot be
/// written after it.
struct WrittenRecordsNow
{
    FileStamp stamp;
    WrittenRecords records;
};

WrittenRecordsNow readWrittenRecords(const QString &capturePath)
{
    const QString path = writtenRecordsPath(capturePath);
    WrittenRecordsNow now;
    now.stamp = readStampedFile(path, maxCaptureFileBytes);
    if (now.stamp.exists)
        now.records = WrittenRecords::fromText(decodeText(now.stamp.bytes).text);
    return now;
}

/// Writes the written records when they changed; gives back how to restore them.
bool writeWrittenRecords(const QString &capturePath, const WrittenRecordsNow &before,
                         const WrittenRecords &after)
{
    if (before.records == after && (before.stamp.exists || after.isEmpty()))
        return false;
    const QString path = writtenRecordsPath(capturePath);
    // No record left (the capture that made the capture file taken back): the file goes.
    if (after.isEmpty() && before.stamp.exists) {
        QFile file(path);
        if (!file.remove())
            refuse(path, file.errorString());
        return true;
    }
    writeStateFileBytes(path, encodeText(after.text(), TextEncoding::Utf8Bom));
    return true;
}

/// Puts the written records back as they were read, after the capture file could not be
/// written. Empty when they are back; else what went wrong, for the player's message.
QString restoreWrittenRecords(const QString &capturePath, const WrittenRecordsNow &before)
{
    const QString path = writtenRecordsPath(capturePath);
    try {
        if (before.stamp.exists) {
            writeStateFileBytes(path, before.stamp.bytes);
        } else {
            QFile file(path);
            if (file.exists() && !file.remove())
                return cannotCreateFileMessage(path, file.errorString());
        }
    } catch (const TarnError &error) {
        return error.message();
    }
    return QString();
}

/// Runs a write of the capture file after its written records were written: when it fails or
/// is not made (false), the written records are put back, and a failure to put them back is
/// added to the message.
bool writeAfterRecords(const QString &path, bool recordsWritten, const WrittenRecordsNow &before,
                       const std::function<bool()> &write)
{
    bool done = false;
    try {
        done = write();
    } catch (const TarnError &error) {
        const QString notRestored = recordsWritten ? restoreWrittenRecords(path, before)
                                                   : QString();
        if (notRestored.isEmpty())
            throw;
        throw TarnError(error.message() + u"; записи программы не восстановлены: "_s + notRestored);
    }
    if (!done && recordsWritten) {
        const QString notRestored = restoreWrittenRecords(path, before);
        if (!notRestored.isEmpty())
            throw TarnError(notRestored);
    }
    return done;
}

/// The capture file's nodes as a capture changes them: edited and appended nodes are kept
/// as lines until the new text is made, in one pass, at the end.
class CaptureDocument
{
public:
    explicit CaptureDocument(QStringView text) : m_original(text), m_treePad(text)
    {
        const QList<TreePadNode> &nodes = m_treePad.nodes();
        for (qsizetype k = 0; k < nodes.size(); ++k) {
            Node node;
            node.place = k;
            node.lines = m_treePad.nodeLines(nodes.at(k));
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
            const qsizetype header = headerIn(node.lines, name);
            if (header < 0)
                continue;
            if (sameItemName(titleOf(node), name))
                return {k, header};
            if (first.node < 0)
                first = {k, header};
        }
        return first;
    }

    const QList<QStringView> &lines(qsizetype node) const { return m_nodes.at(node).lines; }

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
                    edits.append(
                        {place.textStart, place.textEnd - place.textStart, crlfJoined(node.owned)});
            } else if (!node.removed) {
                appended += treePadNodeText(node.title, kItemDepth, node.owned);
            }
        }
        if (!appended.isEmpty()) {
            QString before;
            if (m_original.isEmpty())
                before = newTreePadText(kRootTitle);
            else if (needsBreakBeforeAppending())
                before = u"\r\n"_s;
            if (!m_original.isEmpty() && places.isEmpty())
                before += treePadRootNodeText(kRootTitle);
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
        for (QStringView line : m_nodes.at(node).lines) {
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
                        const WrittenRecords &written, const StaffRecordLookup &staffRecord)
{
    CapturePlan plan;
    plan.written = written;
    CaptureDocument document(text);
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

UndoPlan planUndo(QStringView text, const CaptureStep &step, const WrittenRecords &written)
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
    CaptureDocument document(text);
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
        if (item.addedNode && std::all_of(node.cbegin(), node.cend(), [](const QString &line) {
                return isBlankText(line);
            }))
            document.remove(found.node);
        else
            document.setLines(found.node, node);
    }
    plan.text = document.changed() ? document.text() : text.toString();
    // The line break the capture put before the nodes it appended goes with them.
    if (step.addedLineBreak && document.lastNodeRemoved() && plan.text.endsWith(u"\r\n"))
        plan.text.chop(2);
    return plan;
}

MoveOutPlan planMoveOut(QStringView text, const QList<MovedRecord> &moved,
                        const WrittenRecords &written)
{
    MoveOutPlan plan;
    plan.written = written;
    CaptureDocument document(text);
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
    if (plan.changesFile && plan.text == newTreePadText(kRootTitle)) {
        plan.removesFile = true;
        plan.written = WrittenRecords();
    }
    return plan;
}

CaptureOutcome captureRecords(const QString &path, const QList<IdentifiedRecord> &records,
                              const StaffRecordLookup &staffRecord)
{
    for (int attempt = 0; attempt < kWriteTries; ++attempt) {
        const CaptureFileNow now = readCaptureFileNow(path);
        checkRecordsFit(path, records, now.encoding);
        const WrittenRecordsNow written = readWrittenRecords(path);
        CapturePlan plan = planCapture(now.text, records, written.records, staffRecord);
        if (now.stamp.exists)
            plan.step.createdText = QString(); // an empty file was there: undo keeps it
        if (!plan.refusal.isEmpty())
            refuse(path, plan.refusal);
        CaptureOutcome outcome;
        outcome.items = std::move(plan.items);
        if (!plan.changesFile) {
            writeWrittenRecords(path, written, plan.written);
            outcome.fileText = now.text;
            return outcome;
        }
        const QByteArray bytes = captureFileBytes(path, plan.text, now.encoding);
        // The written records go first: when the capture file then cannot be written, they
        // are put back, and nothing has changed.
        const bool recordsWritten = writeWrittenRecords(path, written, plan.written);
        if (!writeAfterRecords(path, recordsWritten, written, [&] {
                return writeStateFileBytesUnlessChanged(path, bytes, now.stamp);
            }))
            continue; // an outliner saved the file meanwhile: read it and merge again
        outcome.fileText = std::move(plan.text);
        outcome.written = true;
        outcome.step = std::move(plan.step);
        return outcome;
    }
    refuse(path,
           u"другая программа всё время записывает этот файл; ничего не записано, файл не "
           u"изменён"_s);
}

QString undoCapture(const QString &path, const CaptureStep &step)
{
    for (int attempt = 0; attempt < kWriteTries; ++attempt) {
        const CaptureFileNow now = readCaptureFileNow(path);
        const WrittenRecordsNow written = readWrittenRecords(path);
        const UndoPlan plan = planUndo(now.text, step, written.records);
        if (!plan.removesFile && plan.text == now.text) {
            writeWrittenRecords(path, written, plan.written);
            return now.text;
        }
        const QByteArray bytes = plan.removesFile ? QByteArray()
                                                  : captureFileBytes(path, plan.text, now.encoding);
        const bool recordsWritten = writeWrittenRecords(path, written, plan.written);
        if (!writeAfterRecords(path, recordsWritten, written, [&] {
                return plan.removesFile ? removeFileUnlessChanged(path, now.stamp)
                                        : writeStateFileBytesUnlessChanged(path, bytes, now.stamp);
            }))
            continue;
        return plan.removesFile ? QString() : plan.text;
    }
    refuse(path,
           u"другая программа всё время записывает этот файл; ничего не отменено, файл не "
           u"изменён"_s);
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
