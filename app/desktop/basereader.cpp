/*
 * Makes a BaseReader whose worker thread runs LoadStaffBase on path.
 */
#include "app/desktop/basereader.h"

BaseReader::BaseReader(const QString &path, QObject *receiver, std::function<void()> done)
    : BackgroundTask([path] { return LoadStaffBase(path); }, receiver, std::move(done))
{}
