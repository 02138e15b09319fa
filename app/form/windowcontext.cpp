/*
 * Shared state for the window's parts. The constructor picks the services and makes three child
 * objects: an index model over `itemIndex` and two copy buffers. `guarded` runs player handlers
 * through `reportErrors`. While any `writingFiles` guard is alive, handlers are queued instead of
 * run, and they are drained in order once the last guard is released.
 */
#include "app/form/windowcontext.h"

#include <QTimer>

#include "app/desktop/uiservices.h"
#include "app/models/itemindexmodel.h"
#include "app/widgets/copybuffer.h"
#include "text/error.h"

using namespace Qt::StringLiterals;

WindowContext::WindowContext(UiServices *services, QWidget *dialogParent, QObject *parent)
    : QObject(parent), m_dialogParent(dialogParent)
{
    setObjectName(u"windowContext"_s);
    setServices(services);
    m_itemIndexModel = new ItemIndexModel(itemIndex, this);
    m_itemIndexModel->setObjectName(u"itemIndexModel"_s);
    m_copyBuffer = new CopyBuffer(this);
    m_copyBuffer->setObjectName(u"copyBuffer"_s);
    m_copyAllBuffer = new CopyBuffer(this);
    m_copyAllBuffer->setObjectName(u"copyAllBuffer"_s);
}

WindowContext::~WindowContext()
{
    // The index model reads itemIndex, a member that goes before the child objects.
    delete m_itemIndexModel;
}

void WindowContext::setServices(UiServices *services)
{
    if (services) {
        m_services = services;
        return;
    }
    // The desktop services are made once and kept, so going back to nullptr reuses them.
    if (!m_desktopServices)
        m_desktopServices = std::make_unique<DesktopUiServices>(m_dialogParent);
    m_services = m_desktopServices.get();
}

void WindowContext::reportErrors(const std::function<void()> &step) const
{
    try {
        step();
    } catch (const TarnError &error) {
        m_services->showError(error.message());
    } catch (const std::exception &error) {
        m_services->showError(QString::fromUtf8(error.what()));
    }
}

void WindowContext::guarded(const std::function<void()> &handler) const
{
    // A queued handler gets its `beforeHandler` call only when it is drained.
    if (m_writing > 0) {
        m_waiting.append(handler);
        return;
    }
    if (beforeHandler)
        beforeHandler();
    reportErrors(handler);
}

std::shared_ptr<void> WindowContext::writingFiles()
{
    ++m_writing;
    return std::shared_ptr<void>(nullptr, [this](void *) {
        // Guards nest: with two alive, the first release takes the count from 2 to 1 and returns;
        // only the release to 0 schedules the drain.
        if (--m_writing > 0)
            return;
        // What the player asked for meanwhile runs once the write's own handler has returned.
        QTimer::singleShot(0, this, [this] {
            // The count is rechecked on each pass because a drained handler may start a new write.
            // The handlers left then wait for that write's release.
            while (m_writing == 0 && !m_waiting.isEmpty())
                guarded(m_waiting.takeFirst());
        });
    });
}

void WindowContext::setItemIndex(ItemIndex index)
{
    m_itemIndexModel->beginReplace();
    itemIndex = std::move(index);
    m_itemIndexModel->endReplace();
}
