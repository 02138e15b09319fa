#pragma once

// A piece of work run on a thread of its own, its result handed back on the thread that asks
// for it: what the window reads or works out from a large file without holding its events.

#include <QMetaObject>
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
        // The worker only posts to the receiver: one deleted before the post is delivered
        // drops it, so `done` never runs on a window that is gone.
        auto run = [task, receiver, done = std::move(done)]() mutable {
            (*task)();
            if (receiver && done)
                QMetaObject::invokeMethod(receiver, std::move(done), Qt::QueuedConnection);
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
    std::future<Result> m_result;
    std::thread m_worker;
};
