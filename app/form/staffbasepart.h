#pragma once

// The staff base: its path field with «Загрузить», «Выбрать» and «Открыть»; the load (at once,
// or at start on a worker thread while the window is already up); and the watch on the file,
// which reads it again off the window's thread when another program saved it.

#include "base/staffbase.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class BaseFileWatch;
class BaseReader;
class BaseReload;
class FormPlacer;
class QLineEdit;
class QPushButton;
class WindowContext;

class StaffBasePart : public QObject
{
    Q_OBJECT
public:
    struct Host
    {
        /// The capture file read again with the new base.
        std::function<void()> readCaptureFile;
        /// The lore view shows a message of the base instead of a record.
        std::function<void(const QString &text, const QString &description)> showMessage;
        /// The start-up's load was taken up: the table, which waited for the index, is built.
        std::function<void()> startLoadTakenUp;
        /// A reload was taken up: the table and the lore shown follow without moving.
        std::function<void()> reloadTakenUp;
        /// The window tells, in its title and its cursor, that the base is still loading.
        std::function<void(bool loading)> showLoading;
    };

    StaffBasePart(WindowContext &context, Host host, QObject *parent);
    /// A load still running has its worker waited for first.
    ~StaffBasePart() override;

    /// The path field and its three buttons, bottom left.
    void build(const FormPlacer &placer);

    QLineEdit *basePathEdit = nullptr;       ///< the staff base path
    QPushButton *loadBaseButton = nullptr;   ///< "Загрузить"
    QPushButton *chooseBaseButton = nullptr; ///< "Выбрать"
    QPushButton *openBaseButton = nullptr;   ///< "Открыть"

    /// «Загрузить»: the base at the path field, read now; a reload in flight is dropped.
    void loadBase();
    /// «Выбрать»: a file dialog, then the load.
    void chooseBase();
    /// «Открыть»: the base in the program the desktop opens .hjt files with.
    void openBaseInOutliner();
    /// The staff base at the path field read on a worker thread (the start-up in the
    /// background). A missing file is taken up at once; a file that cannot be opened throws.
    void startBaseLoad();
    /// Takes up the start-up's background load, waiting for it when it is still running.
    /// Nothing when no load is pending.
    void finishBaseLoad();
    /// True from the start of a background load at start-up until it was taken up.
    bool baseLoadPending() const { return m_baseReader != nullptr; }
    /// The staff base at the path field was written by the program: it is taken up now,
    /// without waiting for the watch.
    void takeUpWrittenBase();
    /// The base loaded, which the watch follows; empty before the first load.
    QString loadedPath() const;
    /// The reload of a changed base file, which nothing waits for.
    BaseReload &baseReload() const { return *m_baseReload; }
    /// The choose dialog: "hjt treepad (*.hjt)", the file must exist; empty when cancelled.
    QString runChooseDialog();

private:
    void takeUpBaseLoad(StaffBaseLoad load);
    /// The base file changed on disk and stood still: it is read again on the worker thread
    /// while the window answers from the base it has; a load at start still pending is let
    /// finish first.
    void reloadChangedBase();
    /// A reload's result becomes the base, unless the player has loaded another one since.
    void takeUpBaseReload(const QString &path, StaffBaseLoad load);
    /// A reload that failed at every try keeps the base and is told once, until a reload
    /// succeeds or the player loads a base.
    void tellFailedReload(const QString &path, const QString &message);
    /// The player loads a base: a reload in flight or waiting to retry is dropped.
    void supersedeBaseReload();

    WindowContext &m_context;
    Host m_host;
    std::unique_ptr<BaseReader> m_baseReader; ///< a load of the base while it is pending
    BaseFileWatch *m_baseWatch = nullptr;     ///< the loaded base file, for changes on disk
    BaseReload *m_baseReload = nullptr;       ///< a changed base file read again
    bool m_reloadAfterStartLoad = false;      ///< the file changed while the start-up read it
    bool m_baseReloadFailed = false;          ///< a reload failed and was told
};
