/*
 * Runs work on a std::thread while a nested QEventLoop keeps the window answering. A 15 ms timer
 * polls an atomic flag that the worker sets last, and the loop quits on it. The worker's exception
 * is carried back and rethrown after the join.
 */
#include "app/desktop/workprogress.h"

#include "app/desktop/uiservices.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

using namespace Qt::StringLiterals;

bool runWorkWithProgress(QWidget *window, UiServices &services, const QString &text,
                         bool cancellable, const std::function<void(const StopToken &)> &work,
                         bool spoken)
{
    StopSource stop;
    std::exception_ptr failure;
    // Set as the worker's last step, so the poll quits the loop only once work has returned.
    std::atomic<bool> done = false;
    // Read on this thread only after the worker was joined.
    bool stopped = false;
    if (spoken)
        services.announce(text);

    QProgressDialog progress(text, cancellable ? u"Отмена"_s : QString(), 0, 0, window);
    progress.setObjectName(u"workProgress"_s);
    progress.setWindowTitle(u"Tarnbook"_s);
    progress.setAccessibleName(text);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    if (!cancellable)
        progress.setCancelButton(nullptr);
    // Cancel only asks the token to stop; the loop still waits for the worker to return.
    QObject::connect(&progress, &QProgressDialog::canceled, &progress,
                     [&stop] { stop.requestStop(); });

    std::thread worker([&] {
        try {
            work(stop.token());
        } catch (const ReadStopped &) {
            stopped = true;
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(15);
    // Work done before this point skips the loop and its first 15 ms poll.
    if (!done)
        loop.exec();
    worker.join();
    progress.reset();
    if (failure)
        std::rethrow_exception(failure);
    // A cancel pressed after work returned normally still yields false.
    return !stopped && !stop.stopRequested();
}
