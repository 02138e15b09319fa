#include "app/form/capturepart.h"

#include "app/form/windowcontext.h"

#include "app/desktop/backgroundtask.h"
#include "app/desktop/basefilewatch.h"
#include "app/desktop/uiservices.h"
#include "app/desktop/workprogress.h"
#include "app/widgets/busycursor.h"
#include "app/widgets/captureview.h"
#include "app/widgets/windowcommand.h"
#include "base/gamerecord.h"
#include "base/recorddiff.h"
#include "capture/identifypaste.h"
#include "text/error.h"
#include "text/plural.h"
#include "text/textfile.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>

#include <utility>

using namespace Qt::StringLiterals;

/// A capture done on the worker: what it did, and the bases combined anew with the capture
/// file it wrote, so that the window only takes them up.
struct CaptureWork
{
    CaptureOutcome outcome;
    std::optional<CombinedBase> combined;
};

namespace {

/// The staff base's record of each item of `records`, looked up on the window's thread: the
/// worker then reads nothing of the window's.
QHash<QString, QStringList> staffRecordsOf(const QList<IdentifiedRecord> &records,
                                           const StaffBase &staff)
{
    QHash<QString, QStringList> found;
    for (const IdentifiedRecord &record : records)
        found.insert(itemNameKey(record.name), staffRecordNamed(staff, record.name));
    return found;
}

/// `base` (a copy of the window's, whose data it shares) with the capture file's text, read
/// into lines and an index and combined with the staff base: the work of taking up a capture
/// file, done off the window's thread.
CombinedBase combinedWith(CombinedBase base, QString captureText)
{
    base.setScannedCapture(CombinedBase::scanCaptureText(std::move(captureText)));
    return base;
}

/// Captures records into the capture file, each compared with the staff base's record of its
/// item when the capture file has none, and combines the file written with the staff base.
CaptureWork captureBesideStaffBase(const QString &path, const QList<IdentifiedRecord> &records,
                                   const QHash<QString, QStringList> &staffRecords,
                                   const CombinedBase &base, const StopToken &stop)
{
    CaptureWork work;
    work.outcome = captureRecords(
        path, records,
        [&staffRecords](QStringView name) { return staffRecords.value(itemNameKey(name)); }, stop);
    if (work.outcome.written)
        work.combined = combinedWith(base, work.outcome.fileText);
    return work;
}

constexpr QStringView kWritingNow = u"В базу: запись в файл staff-new.hjt…";

/// The items of a capture as «Отменить» and «Вернуть» say them: a few by name, each once;
/// more as their count.
QString capturedNamesSpoken(QStringList names)
{
    names.removeDuplicates();
    constexpr qsizetype kNamedOneByOne = 3;
    return names.size() > kNamedOneByOne
        ? countedText(names.size(), u"предмет", u"предмета", u"предметов")
        : names.join(u", "_s);
}

} // namespace

CapturePart::CapturePart(WindowContext &context, Host host, QWidget *window)
    : QObject(window), m_context(context), m_host(std::move(host)), m_window(window)
{
    setObjectName(u"capturePart"_s);
    // Shift+F2 beside F2 «Добавить»: the other command that takes the clipboard.
    captureAction = windowCommand(
        this, u"captureAction"_s, u"В базу"_s, QKeySequence(Qt::SHIFT | Qt::Key_F2),
        u"В базу: опознанные предметы из буфера обмена в файл staff-new.hjt"_s);
    window->addAction(captureAction);
    connect(captureAction, &QAction::triggered, this,
            [this] { m_context.guarded([this] { captureFromClipboard(); }); });
    // The capture file follows its file; it is small and read on this thread.
    m_captureFilePath = QDir::current().absoluteFilePath(captureFileName.toString());
    m_captureWatch = new BaseFileWatch(this);
    connect(m_captureWatch, &BaseFileWatch::settledChange, this,
            [this] { m_context.reportErrors([this] { rereadChangedCaptureFile(); }); });
}

quint64 CapturePart::undoableStep() const
{
    return lastCaptureUndoable() ? m_lastCapture->fileStep : 0;
}

quint64 CapturePart::redoableStep() const
{
    return lastCaptureRedoable() ? m_lastCapture->fileStep : 0;
}

void CapturePart::readCaptureFile()
{
    m_captureWatch->watch(m_captureFilePath);
    ++m_captureGeneration;
    m_context.reportErrors(
        [this] { m_context.base.setCaptureText(readCaptureFileText(m_captureFilePath)); });
    m_context.setItemIndex(m_context.base.index());
}

CapturePart::~CapturePart() = default;

void CapturePart::takeUpCaptureText(QString text)
{
    // The file as written is the one loaded: the watch does not read it again.
    m_captureWatch->watch(m_captureFilePath);
    ++m_captureGeneration;
    m_context.base.setCaptureText(std::move(text));
    m_context.setItemIndex(m_context.base.index());
}

void CapturePart::rereadChangedCaptureFile()
{
    if (m_host.baseLoadPending())
        return; // the load reads the capture file when it is taken up
    if (m_reading) {
        m_readAgain = true; // the file changed again while it was read
        return;
    }
    // Read and scanned on a worker: an outliner that saves a large capture file never holds
    // the window.
    const quint64 generation = m_captureGeneration;
    m_reading = std::make_unique<BackgroundTask<CombinedBase>>(
        [path = m_captureFilePath, base = m_context.base] {
            return combinedWith(base, readCaptureFileText(path));
        },
        this, [this, generation] { finishCaptureRead(generation); });
}

void CapturePart::finishCaptureRead(quint64 generation)
{
    if (!m_reading || !m_reading->isReady())
        return;
    const std::unique_ptr<BackgroundTask<CombinedBase>> reading = std::move(m_reading);
    // A capture or its undo took up the file it wrote meanwhile: this read may be older.
    const bool current = generation == m_captureGeneration;
    m_context.reportErrors([&] {
        CombinedBase combined = reading->take();
        if (!current)
            return;
        takeUpCombined(std::move(combined));
        emit baseChanged();
    });
    if (std::exchange(m_readAgain, false) || !current)
        rereadChangedCaptureFile();
}

void CapturePart::captureFromClipboard()
{
    const IdentifyPaste paste = cutIdentifyPaste(m_context.services().clipboardText());
    if (paste.records.isEmpty()) {
        // Nothing changes; the player sees why, and a screen reader reads the box.
        m_context.services().showError(u"В базу: "_s + paste.reason + u"."_s);
        return;
    }
    // Neither the base in the field nor the one loaded (the field may have been edited since)
    // may be the file that is written. Paths where no file is yet are no file at all.
    const QStringList basePaths = m_host.staffBasePaths();
    if (std::any_of(basePaths.begin(), basePaths.end(), [this](const QString &path) {
            return sameExistingFile(path, m_captureFilePath);
        }))
        throw TarnError(u"В базу: база стафа — это и есть файл %1, в который «В базу» пишет "
                        u"опознанные предметы. База стафа не изменяется; выберите другую "
                        u"базу стафа."_s.arg(QDir::toNativeSeparators(m_captureFilePath)));

    if (m_writing) {
        m_context.services().announce(u"В базу: предыдущая запись ещё идёт"_s);
        return;
    }
    const QHash<QString, QStringList> staffRecords = staffRecordsOf(paste.records,
                                                                    m_context.base.staff());
    std::optional<CaptureWork> work = runCaptureWork(
        [path = m_captureFilePath, &paste, &staffRecords,
         base = m_context.base](const StopToken &stop) {
            return captureBesideStaffBase(path, paste.records, staffRecords, base, stop);
        },
        true);
    if (!work)
        return; // stopped before anything was written
    const CaptureOutcome &outcome = work->outcome;
    if (outcome.written) {
        QStringList names;
        for (const CaptureStep::Item &item : outcome.step.items)
            names.append(item.name);
        m_lastCapture = LastCapture{outcome.step, names, m_host.listGeneration(), false,
                                    m_context.nextFileStep()};
        emit historyChanged();
    }
    if (outcome.written) {
        takeUpCombined(std::move(*work->combined));
        emit baseChanged();
    }
    showCaptureOutcome(outcome);
}

std::optional<CaptureWork> CapturePart::runCaptureWork(
    const std::function<CaptureWork(const StopToken &)> &work, bool cancellable)
{
    m_writing = true;
    const auto done = qScopeGuard([this] { m_writing = false; });
    const std::shared_ptr<void> writing = m_context.writingFiles();
    const BusyCursor busy;
    return runWithProgress<CaptureWork>(m_window, m_context.services(), kWritingNow.toString(),
                                        cancellable, work, false);
}

void CapturePart::takeUpCombined(CombinedBase combined)
{
    // The file as written is the one loaded: the watch does not read it again, and a read of
    // an older file still under way is dropped.
    m_captureWatch->watch(m_captureFilePath);
    ++m_captureGeneration;
    if (combined.staffGeneration() == m_context.base.staffGeneration())
        m_context.base = std::move(combined);
    else // the staff base was read again meanwhile: the capture file goes over the new one
        m_context.base.setScannedCapture({combined.captured(), combined.capturedIndex()});
    m_context.setItemIndex(m_context.base.index());
}

void CapturePart::showCaptureOutcome(const CaptureOutcome &outcome)
{
    const QList<CapturedItem> &items = outcome.items;
    QStringList changes;
    QString spoken;
    for (const CapturedItem &item : items) {
        const bool shownChange = !item.previous.isEmpty()
            && item.outcome != CapturedItem::Outcome::Identical;
        if (items.size() == 1) {
            const RecordDiff diff = diffRecords(item.previous, item.current);
            spoken = captureSummary(item, diff);
            if (shownChange)
                changes = captureChangeLines(diff);
            break;
        }
        if (!shownChange)
            continue;
        const RecordDiff diff = diffRecords(item.previous, item.current);
        changes.append(captureSummary(item, diff) + u":"_s);
        changes.append(captureChangeLines(diff));
        changes.append(QString());
    }
    // A few items are told one by one; a paste of many is summed up.
    constexpr qsizetype kItemsToldOneByOne = 3;
    if (items.size() > kItemsToldOneByOne) {
        spoken = captureTotals(items);
    } else if (items.size() > 1) {
        QStringList summaries;
        for (const CapturedItem &item : items)
            summaries.append(captureSummary(item, diffRecords(item.previous, item.current)));
        spoken = summaries.join(u"; "_s);
    }
    // The outcome is heard once: a change window, when it opens, is read with its summary;
    // else the summary is announced.
    if (!changes.isEmpty()) {
        auto *view = new CaptureView(spoken, changes, m_window);
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->show();
    } else {
        m_context.services().announce(spoken);
    }
}

bool CapturePart::lastCaptureUndoable() const
{
    return m_lastCapture && !m_lastCapture->undone
        && m_lastCapture->listGeneration == m_host.listGeneration();
}

bool CapturePart::lastCaptureRedoable() const
{
    return m_lastCapture && m_lastCapture->undone
        && m_lastCapture->listGeneration == m_host.listGeneration();
}

bool CapturePart::undoLastCapture()
{
    if (!lastCaptureUndoable()) {
        if (m_lastCapture && !m_lastCapture->undone)
            m_lastCapture.reset();
        return false;
    }
    if (m_writing)
        return false;
    std::optional<CaptureWork> work;
    try {
        work = runCaptureWork(
            [path = m_captureFilePath, step = m_lastCapture->step,
             base = m_context.base](const StopToken &stop) {
                CaptureWork undone;
                undone.combined = combinedWith(base, undoCapture(path, step, stop));
                return undone;
            },
            false);
    } catch (...) {
        // Nothing was taken back: the capture can still be, once the file can be written.
        readCaptureFile();
        emit baseChanged();
        throw;
    }
    if (!work)
        return false;
    m_lastCapture->undone = true;
    emit historyChanged();
    takeUpCombined(std::move(*work->combined));
    emit baseChanged();
    m_context.services().announce(u"Отменено: В базу, "_s
                                  + capturedNamesSpoken(m_lastCapture->names));
    return true;
}

bool CapturePart::redoLastCapture()
{
    if (!lastCaptureRedoable()) {
        if (m_lastCapture && m_lastCapture->undone)
            m_lastCapture.reset();
        return false;
    }
    if (m_writing)
        return false;
    QList<IdentifiedRecord> records;
    for (const CaptureStep::Item &item : m_lastCapture->step.items)
        records.append({item.name, item.after});
    const QHash<QString, QStringList> staffRecords = staffRecordsOf(records,
                                                                    m_context.base.staff());
    std::optional<CaptureWork> work = runCaptureWork(
        [path = m_captureFilePath, &records, &staffRecords,
         base = m_context.base](const StopToken &stop) {
            return captureBesideStaffBase(path, records, staffRecords, base, stop);
        },
        false);
    if (!work)
        return false;
    const CaptureOutcome &outcome = work->outcome;
    m_lastCapture->undone = false;
    if (outcome.written)
        m_lastCapture->step = outcome.step;
    else
        m_lastCapture.reset();
    emit historyChanged();
    if (outcome.written) {
        takeUpCombined(std::move(*work->combined));
        emit baseChanged();
    }
    m_context.services().announce(u"Возвращено: В базу, "_s
                                  + capturedNamesSpoken(m_lastCapture
                                                            ? m_lastCapture->names
                                                            : QStringList{records.first().name}));
    return true;
}
