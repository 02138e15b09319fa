#pragma once

#include <QCursor>
#include <QGuiApplication>

/// The busy cursor over the program while it lives. A paste of many megabytes, or a capture of
/// thousands of items, takes a noticeable time; set before the clipboard is asked for its
/// text, the cursor also goes out to the desktop with that request.
class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
