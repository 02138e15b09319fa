#pragma once

// «В базу»: identified items from the clipboard into the capture file, which the window reads
// together with the staff base; the capture file followed on disk; and «Отменить» and
// «Вернуть» right after a capture, which take it back and make it again.

#include "base/combinedbase.h"
#include "capture/capturefile.h"
#include "text/stoptoken.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

template<class Result>
class BackgroundTask;
class BaseFileWatch;
struct CaptureWork;
class QAction;
class QWidget;
class WindowContext;

class CapturePart : public QObject
{
    Q_OBJECT
public:
    /// What the capture asks of the rest of the window.
    struct Host
    {
        /// The staff base in the path field and the one loaded: neither may be the capture
        /// file.
        std::function<QStringList()> staffBasePaths;
        /// The list's generation: a capture can be taken back only while the list stays.
        std::function<quint64()> listGeneration;
        /// A start-up load still pending reads the capture file itself when taken up.
        std::function<bool()> baseLoadPending;
    };

    /// The capture file is `staff-new.hjt` in the working folder at the time. `window` holds
    /// the command's key and is the parent of the change window.
    CapturePart(WindowContext &context, Host host, QWidget *window);
    ~CapturePart() override;

    /// "В базу" (Shift+F2, window-wide).
    QAction *captureAction = nullptr;

    const QString &captureFilePath() const { return m_captureFilePath; }
    /// The identify output on the clipboard goes into the capture file, an item a node; what
    /// changed against the record the player had is shown and spoken. The staff base is never
    /// written nor read again.
    void captureFromClipboard();
    /// The capture file read again into the base and the item index; a file that cannot be
    /// read is told in the error box and the capture file read before stays.
    void readCaptureFile();
    /// The capture file's text, as a step that wrote it left it, becomes the base's.
    void takeUpCaptureText(QString text);

    /// The number (WindowContext::nextFileStep) of the last capture that can be taken back,
    /// or made again; 0 when none.
    quint64 undoableStep() const;
    quint64 redoableStep() const;
    /// «Отменить» right after a capture: the capture file as it was before it. False when the
    /// last capture cannot be taken back (or the list changed since).
    bool undoLastCapture();
    /// «Вернуть» right after «Отменить» took a capture back: the capture made again.
    bool redoLastCapture();

signals:
    /// The base's capture text changed: the table and the lore shown follow.
    void baseChanged();
    /// What «Отменить» and «Вернуть» can do changed.
    void historyChanged();

private:
    /// Runs a capture, its undo or its redo on a worker, the window answering meanwhile; a
    /// progress window shows when it takes long. None when it was stopped.
    std::optional<CaptureWork> runCaptureWork(
        const std::function<CaptureWork(const StopToken &)> &work, bool cancellable);
    /// The bases combined anew with the capture file become the window's.
    void takeUpCombined(CombinedBase combined);
    void rereadChangedCaptureFile();
    void finishCaptureRead(quint64 generation);
    void showCaptureOutcome(const CaptureOutcome &outcome);
    bool lastCaptureUndoable() const;
    bool lastCaptureRedoable() const;

    /// The last capture that wrote the file, while «Отменить» takes it back and then
    /// «Вернуть» makes it again: until the list changes (its generation moves) or another
    /// step is undone or made again.
    struct LastCapture
    {
        CaptureStep step;
        QStringList names;
        quint64 listGeneration = 0;
        bool undone = false;
        quint64 fileStep = 0;
    };

    WindowContext &m_context;
    Host m_host;
    QWidget *m_window;
    QString m_captureFilePath;
    BaseFileWatch *m_captureWatch = nullptr;
    std::optional<LastCapture> m_lastCapture;
    /// A capture, undo or redo is being written: another waits for it.
    bool m_writing = false;
    /// The read of the capture file after another program saved it, on a worker.
    std::unique_ptr<BackgroundTask<CombinedBase>> m_reading;
    bool m_readAgain = false;
    /// Counts the capture files taken up from a write: a read begun before is older.
    quint64 m_captureGeneration = 0;
};
