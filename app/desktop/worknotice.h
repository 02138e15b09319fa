#pragma once

#include <QObject>

/// A worker's word that its work is done, queued to the thread of whoever listens: the
/// listener's slot is connected on its own thread when the work starts, so the worker touches
/// nothing of the listener's but this object's signal.
class WorkNotice : public QObject
{
    Q_OBJECT
signals:
    void workDone();
};
