#pragma once

// A piece of work run on a thread of its own, its result handed back on the thread that asks
// for it: what the window reads or works out from a large file without holding its events.

#include "app/desktop/worknotice.h"

#include <QObject>

#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

/// One run of `work` on a worker thread. When it is done, `done` runs on `receiver`'s thread,
/// from its event loop, unless the receiver has gone by then; the result is taken once.
template<class Result>
class BackgroundTask
{
public:
    BackgroundTask(std::function<Result()> work, QObject *receiver, std::function<void()> done)
    {
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
        m_result = task->get_future();
        // The worker only emits the notice's signal, which Qt queues to the receiver: `done` is
        // connected here, on the receiver's side. A receiver deleted before the queued call is
        // delivered drops it, so `done` never runs on a window that is gone.
        WorkNotice *notice = nullptr;
        if (receiver && done) {
            notice = m_notice.get();
            QObject::connect(notice, &WorkNotice::workDone, receiver, std::move(done),
                             Qt::QueuedConnection);
        }
        auto run = [task, notice] {
            (*task)();
            if (notice)
                emit notice->workDone();
        };
        try {
            m_worker = std::thread(run);
        } catch (const std::system_error &) {
            run(); // no thread to be had: the work runs here
        }
    }
    /// Waits for the worker: the work is never left running into freed memory.
    ~BackgroundTask()
    {
        if (m_worker.joinable())
            m_worker.join();
    }
    BackgroundTask(const BackgroundTask &) = delete;
    BackgroundTask &operator=(const BackgroundTask &) = delete;

    bool isReady() const
    {
        return m_result.valid()
            && m_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    /// The result, waiting for it when needed; throws what the work threw. Once only.
    Result take() { return m_result.get(); }

private:
    std::unique_ptr<WorkNotice> m_notice = std::make_unique<WorkNotice>();
    std::future<Result> m_result;
    std::thread m_worker;
};
