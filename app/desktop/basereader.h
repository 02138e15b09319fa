#pragma once

// The staff base read on a worker thread, so that the window can be on the screen while a
// large base loads.

#include "app/desktop/backgroundtask.h"
#include "base/staffbase.h"

#include <QString>

#include <functional>

class QObject;

/// One load of the staff base on a thread of its own (a BackgroundTask). The result is handed
/// back once, on the thread that asks for it; asking before the load is done waits for it.
/// `done` runs on the receiver's thread once the load is done, unless the receiver has gone
/// by then; it may run after the result was taken, or after the reader has gone, and must
/// then find nothing to do.
class BaseReader : public BackgroundTask<StaffBaseLoad>
{
public:
    using Loader = std::function<StaffBaseLoad()>;
    using BackgroundTask::BackgroundTask;
    /// Reads the staff base at `path` as LoadStaffBase does.
    BaseReader(const QString &path, QObject *receiver, std::function<void()> done);
};
