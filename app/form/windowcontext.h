#pragma once

// What the parts of the window share: the desktop services, the way a handler runs (errors
// shown, the start-up's base load finished first), the staff base read together with the
// capture file, and the item index over it. A part is given this object and never reaches
// into another part's controls.

#include "base/combinedbase.h"
#include "base/itemindex.h"

#include <QObject>

#include <functional>
#include <memory>

class CopyBuffer;
class ItemIndexModel;
class UiServices;

class WindowContext : public QObject
{
    Q_OBJECT
public:
    /// `services` is not owned and must outlive the context; nullptr uses the real desktop
    /// with `dialogParent` as the parent of its boxes.
    WindowContext(UiServices *services, QWidget *dialogParent, QObject *parent = nullptr);
    ~WindowContext() override;

    /// Replaces the desktop services (nullptr: the real desktop again); not owned.
    void setServices(UiServices *services);
    UiServices &services() const { return *m_services; }

    /// Runs a step; a TarnError or other std::exception ends it and its message is shown in
    /// the error box. The steps before the error stand and the window stays usable.
    void reportErrors(const std::function<void()> &step) const;
    /// Runs a handler of the player's action: `beforeHandler` (the start-up's base load
    /// finished) first, then the handler as reportErrors runs it. While a write of the
    /// player's files runs beside the window (writingFiles), the handler waits for it and runs
    /// right after, in the order the player asked.
    void guarded(const std::function<void()> &handler) const;
    /// While the returned guard lives, a write of the player's files runs on a worker and the
    /// window's event loop goes on: handlers of the player's actions wait for it.
    [[nodiscard]] std::shared_ptr<void> writingFiles();
    bool isWritingFiles() const { return m_writing > 0; }
    /// What runs before every handler: the base part finishes a load still pending.
    std::function<void()> beforeHandler;

    /// The staff base and the capture file, replaced by every load.
    CombinedBase base;
    /// The item index; change it only through setItemIndex.
    ItemIndex itemIndex;
    /// The item index as a table over `itemIndex`: Name, Level, ClassHeader, Ratings.
    ItemIndexModel *itemIndexModel() const { return m_itemIndexModel; }
    /// Replaces the item index and refreshes the model over it.
    void setItemIndex(ItemIndex index);

    /// The packet and copy buffer, and the copy-all buffer: hidden stores, no widgets.
    CopyBuffer *copyBuffer() const { return m_copyBuffer; }
    CopyBuffer *copyAllBuffer() const { return m_copyAllBuffer; }

    /// A number for a step that changed a file (a capture, a merge), later than every one
    /// given before: «Отменить» takes back the latest such step first.
    quint64 nextFileStep() { return ++m_fileSteps; }

private:
    std::unique_ptr<UiServices> m_desktopServices;
    UiServices *m_services = nullptr;
    QWidget *m_dialogParent = nullptr;
    ItemIndexModel *m_itemIndexModel = nullptr; ///< a child, named «itemIndexModel»
    CopyBuffer *m_copyBuffer = nullptr;
    CopyBuffer *m_copyAllBuffer = nullptr;
    quint64 m_fileSteps = 0;
    int m_writing = 0;
    mutable QList<std::function<void()>> m_waiting; ///< handlers asked for during a write
};
