#pragma once

// The capture file: a base of the player's own beside the staff base, into which «В базу»
// puts identified items. It is a TreePad file like the staff base, one root node and one
// child node per item titled with the item's name, written in Windows-1251 without a mark
// with CR LF. The player may open it in an outliner and add, move or edit nodes there, and
// write notes into an item's node, above, inside or below its record.
//
// So every capture starts from the file as it stands, changes only the game's lines of the
// items it captures, and keeps every other byte. Which lines are the game's is told by a
// second file, the program's own, that holds the record last written for each item (the
// written records): a line of the node that is not one of them is the player's.

#include "base/recorddiff.h"
#include "capture/identifypaste.h"
#include "filestep/filestep.h"
#include "text/stoptoken.h"
#include "text/textfile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

class StaffBase;

/// The capture file's name in the working folder.
inline constexpr QStringView captureFileName = u"staff-new.hjt";
/// The largest capture file that is read: thousands of times what a player's captures fill.
inline constexpr qint64 maxCaptureFileBytes = 256 * 1024 * 1024;

/// The file of written records that goes with a capture file: «staff-new-written.txt» beside
/// «staff-new.hjt».
QString writtenRecordsPath(const QString &capturePath);

/// The record the program last wrote into the capture file for each item, by item name
/// (sameItemName).
class WrittenRecords
{
public:
    /// The record last written for the item, if any.
    std::optional<QStringList> find(QStringView name) const;
    void set(const QString &name, const QStringList &record);
    void remove(QStringView name);
    bool isEmpty() const { return m_records.isEmpty(); }
    bool operator==(const WrittenRecords &) const = default;

    /// The file's text: a line that says what the file is, then the records, each followed by
    /// a blank line.
    QString text() const;
    /// Reads what text() wrote; lines before a record's header and records without an
    /// identify header are left out.
    static WrittenRecords fromText(QStringView text);

private:
    QHash<QString, QStringList> m_records; ///< by caseFoldKey of the item's name
};

/// The record of the item named `name` (sameItemName) in a staff base: from its identify
/// header as far as gameRecordEnd lets it, the first such record; empty when there is none.
QStringList staffRecordNamed(const StaffBase &base, QStringView name);

/// What a capture did to one item.
struct CapturedItem
{
    enum class Outcome {
        Added,     ///< a node was appended for the item
        Updated,   ///< the item's game lines in the file were brought up to date, in place
        Identical, ///< the record the player had is the same: nothing written
    };
    /// Where the record the player had came from.
    enum class Previous { None, StaffBase, CaptureFile };

    Outcome outcome = Outcome::Added;
    Previous previousFrom = Previous::None;
    QString name;
    QStringList previous; ///< the game's lines the player had; empty with None
    QStringList current;  ///< the record captured
};

/// What one capture changed, so that it can be taken back: for each item written, the game's
/// lines before and after, and what the written records held for it before.
struct CaptureStep
{
    struct Item
    {
        QString name;
        QStringList before; ///< the game's lines before; empty for an added node
        QStringList after;  ///< the record captured
        bool addedNode = false;
        std::optional<QStringList> writtenBefore;
        bool operator==(const Item &) const = default;
    };
    QList<Item> items;
    /// The whole text of a capture file the capture created; null when the file was there.
    QString createdText;
    /// The file ended without a line break, and the capture put one before its nodes.
    bool addedLineBreak = false;
    bool operator==(const CaptureStep &) const = default;
};

/// The staff base's record of an item (staffRecordNamed), asked for each item captured.
using StaffRecordLookup = std::function<QStringList(QStringView name)>;

/// A capture worked out on texts, before anything is written.
struct CapturePlan
{
    QList<CapturedItem> items; ///< one per record, in paste order
    QString text;              ///< the capture file's text after
    bool changesFile = false;
    WrittenRecords written; ///< the written records after
    CaptureStep step;
    /// Why the capture cannot be written into this text (nothing changes); empty when it can.
    QString refusal;
};

/// Works out a capture of `records` (in order; of an item identified twice, the last
/// identification is written and told for both) into the capture file's `text` (empty: no file yet), with the
/// written records as they stand. Throws nothing.
/// Lines written into the file end with `lineBreak`, the file's own.
CapturePlan planCapture(QStringView text, const QList<IdentifiedRecord> &records,
                        const WrittenRecords &written, const StaffRecordLookup &staffRecord,
                        QStringView lineBreak = u"\r\n");

/// What taking a capture back would leave.
struct UndoPlan
{
    QString text;             ///< the capture file's text after
    bool removesFile = false; ///< the file is exactly what the capture created: it goes
    WrittenRecords written;
    QStringList names; ///< the items taken back
};

/// Works out taking `step` back from the capture file as it stands now, finding each item's
/// node by its record wherever the player moved it: the game's lines it wrote become those
/// before it, a node it added goes, and everything the player did since stays. A node the
/// player made theirs (wrote in it, renamed it, or put nodes of their own under it) stays,
/// without the game's lines.
UndoPlan planUndo(QStringView text, const CaptureStep &step, const WrittenRecords &written,
                  QStringView lineBreak = u"\r\n");

/// What a capture did, once written.
struct CaptureOutcome
{
    QList<CapturedItem> items;
    QString fileText; ///< the capture file's text after (as it stands when nothing was written)
    bool written = false;
    CaptureStep step; ///< empty when nothing was written
};

/// Checks every record of a paste against the capture file as it stands, reads the file and
/// its written records once, merges every record, and writes both in one step (FileStep): all
/// or nothing, never over an outliner's save, which is read and merged again instead. The
/// file keeps its encoding, line ends and permissions.
///
/// Throws TarnError "Cannot create file ..." and writes nothing when any record cannot be
/// written whole: a character the file's encoding lacks (the record, its line and the
/// character named), a line with "<end node>"; or when the file cannot be read or written, is
/// not a TreePad file, holds bytes that would not be written back the same, is larger than
/// maxCaptureFileBytes ("Cannot open file ..."), or keeps changing under every try.
CaptureOutcome captureRecords(const QString &path, const QList<IdentifiedRecord> &records,
                              const StaffRecordLookup &staffRecord, const StopToken &stop = {});

/// Takes a capture back in the file as it stands now (planUndo), in one step as
/// captureRecords writes, or by removing the file when it is exactly what the capture
/// created. Returns the file's text after (empty when removed). Throws TarnError, changing
/// nothing, when the file cannot be read or written.
QString undoCapture(const QString &path, const CaptureStep &step, const StopToken &stop = {});

/// An item whose record moved from the capture file into the staff base (a merge took it).
struct MovedRecord
{
    QString name;
    /// The record's lines as they moved; empty: the record as the game's rule cuts it at its
    /// header in the capture file (gameRecordEnd).
    QStringList lines;
};

/// What taking moved records out of the capture file leaves.
struct MoveOutPlan
{
    QString text; ///< the capture file's text after
    bool changesFile = false;
    /// Nothing is left but the empty root node the program starts the file with: the file
    /// goes, as if nothing had ever been captured.
    bool removesFile = false;
    WrittenRecords written; ///< the written records after: none for the moved items
    QStringList names;      ///< the items whose lines left the file
};

/// Works out taking the records of `moved` out of the capture file's `text`: in the node
/// holding an item's record (as captureRecords finds it) the record's lines go and every line
/// the player wrote there stays; a node left with nothing but blank lines and no child node
/// goes. The written records of the moved items go. Throws nothing.
MoveOutPlan planMoveOut(QStringView text, const QList<MovedRecord> &moved,
                        const WrittenRecords &written, QStringView lineBreak = u"\r\n");

/// The capture file's part of a merge that took records out of it, as the merge writes it
/// within its own step: the file's new bytes and its written records'.
struct CaptureFileMoveOut
{
    bool changesFile = false;
    bool removesFile = false;
    QString text; ///< the file's text after
    QByteArray bytes;
    QStringList names; ///< the items whose lines left the file
    QString writtenRecordsPath;
    bool writtenRecordsChange = false;
    std::optional<QByteArray> writtenRecords; ///< none: the file goes
};
/// Works out taking the moved records out of the capture file as read for a step (planMoveOut
/// with its written records). Throws TarnError when the new text would not read back as it.
CaptureFileMoveOut planCaptureFileMoveOut(const PlayerFileRead &read,
                                          const QList<MovedRecord> &moved);
/// Adds the capture file's part to a merge's step.
void addToStep(FileStep &step, const PlayerFileRead &read, const CaptureFileMoveOut &out);

/// The capture file's text as the combined base reads it: empty when there is no file.
/// Throws TarnError "Cannot open file ..." when a file is there but cannot be read, or is
/// larger than maxCaptureFileBytes.
QString readCaptureFileText(const QString &path);

/// What the window says of a captured item: «В базу: длинный меч, новый предмет», «длинный
/// меч обновлён: изменились 2 строки», «длинный меч: запись та же, файл не изменён».
QString captureSummary(const CapturedItem &item, const RecordDiff &diff);
/// What the window says of a capture of several items: «В базу: 2000 предметов, 1990 новых,
/// 10 обновлено, 0 без изменений».
QString captureTotals(const QList<CapturedItem> &items);
