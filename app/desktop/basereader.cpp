#include "app/desktop/basereader.h"

#include <QObject>

#include <memory>
#include <system_error>

/// The worker's word that the load is done, queued to the receiver's thread.
class BaseReaderNotice : public QObject
{
    Q_OBJECT
signals:
    void loadDone();
};

BaseReader::BaseReader(Loader load, QObject *receiver, std::function<void()> done)
    : m_notice(std::make_unique<BaseReaderNotice>())
{
    auto task = std::make_shared<std::packaged_task<StaffBaseLoad()>>(std::move(load));
    m_result = task->get_future();
    // The receiver lives on another thread: the worker only sends a signal, which Qt queues
    // to it. `done` is connected here, so the worker never touches it. A receiver deleted
    // before the queued call is delivered drops it, so `done` never runs on a window that is
    // gone.
    BaseReaderNotice *notice = nullptr;
    if (receiver && done) {
        notice = m_notice.get();
        QObject::connect(notice, &BaseReaderNotice::loadDone, receiver, std::move(done),
                         Qt::QueuedConnection);
    }
    auto run = [task, notice] {
        (*task)();
        if (notice)
            emit notice->loadDone();
    };
    try {
        m_worker = std::thread(run);
    } catch (const std::system_error &) {
        // No thread to be had: the load runs here, and is ready when the constructor returns.
        run();
    }
}

BaseReader::BaseReader(const QString &path, QObject *receiver, std::function<void()> done)
    : BaseReader([path] { return LoadStaffBase(path); }, receiver, std::move(done))
{}

BaseReader::~BaseReader()
{
    if (m_worker.joinable())
        m_worker.join();
}

bool BaseReader::isReady() const
{
    return m_result.valid()
        && m_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

StaffBaseLoad BaseReader::take()
{
    return m_result.get();
}

#include "basereader.moc"
