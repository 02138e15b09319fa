#include "app/desktop/basereload.h"

#include "app/desktop/basereader.h"
#include "text/error.h"
#include "text/textfile.h"

BaseReload::BaseReload(QObject *parent) : QObject(parent), m_reader(readChangedBase)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &BaseReload::read);
}

BaseReload::~BaseReload()
{
    // The reader's destructor waits for its thread: none is left reading into freed memory,
    // and a read asked to stop ends at its next look.
    m_runningStop.requestStop();
    m_running.reset();
}

void BaseReload::start(const QString &path)
{
    m_retry.stop();
    m_tries = 0;
    m_path = path;
    read();
}

void BaseReload::cancel()
{
    m_retry.stop();
    m_tries = 0;
    m_path.clear();
    m_readWaiting = false;
    if (m_running)
        supersedeRunning();
}

void BaseReload::read()
{
    if (m_running) {
        // The file changed after the running read began: it stops, and this read waits for it
        // to end.
        supersedeRunning();
        m_readWaiting = true;
        return;
    }
    m_readWaiting = false;
    m_runningStop = StopSource();
    m_runningWanted = true;
    const quint64 id = ++m_lastId;
    m_runningId = id;
    m_running = std::make_unique<BaseReader>(
        [reader = m_reader, path = m_path, stop = m_runningStop.token()] {
            return reader(path, stop);
        },
        this, [this, id] { readDone(id); });
}

void BaseReload::supersedeRunning()
{
    m_runningStop.requestStop();
    m_runningWanted = false;
}

void BaseReload::readDone(quint64 id)
{
    if (id != m_runningId)
        return;
    std::unique_ptr<BaseReader> reader = std::move(m_running);
    m_runningId = 0;
    if (!std::exchange(m_runningWanted, false)) {
        // Superseded or cancelled: whatever it ended with (stopped, read whole before it
        // looked at the stop, or failed) is dropped, and the read waiting for it starts.
        reader.reset(); // its thread has ended or is about to: the join is short
        if (m_readWaiting)
            read();
        return;
    }
    StaffBaseLoad load;
    try {
        load = reader->take();
    } catch (const TarnError &error) {
        readFailed(error.message());
        return;
    } catch (const std::exception &error) {
        readFailed(QString::fromUtf8(error.what()));
        return;
    }
    const QString path = std::exchange(m_path, QString());
    m_tries = 0;
    if (onLoaded)
        onLoaded(path, std::move(load));
}

void BaseReload::readFailed(const QString &message)
{
    if (m_tries < retryPausesMs.size()) {
        m_retry.start(retryPausesMs[m_tries++]);
        return;
    }
    const QString path = std::exchange(m_path, QString());
    m_tries = 0;
    if (onFailed)
        onFailed(path, message);
}

StaffBaseLoad readChangedBase(const QString &path, const StopToken &stop)
{
    existingFilePath(path); // a file gone is told in the system's words
    StaffBaseLoad load = LoadStaffBase(path, stop);
    if (load.fileMissing) // gone between the look and the read
        existingFilePath(path);
    return load;
}
