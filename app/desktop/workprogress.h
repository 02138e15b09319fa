#pragma once

// Long work (reading and comparing two large bases, writing one) run on a worker thread while
// the window keeps painting and answering: a progress window tells what is going on, and its
// text is spoken once when it opens.

#include "text/stoptoken.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;
class UiServices;

/// Runs `work` on a worker thread and waits for it in a local event loop, a window-modal
/// progress window over `window` shown after a short while. With `cancellable`, the progress
/// window offers «Отмена», which asks `work` to stop through its token: the result is then
/// nothing. Throws what `work` threw.
/// With `spoken` false, the text is not announced when the work starts: for a short command
/// whose outcome is announced at its end, so that the player hears one sentence, not two.
template<class Result>
std::optional<Result> runWithProgress(QWidget *window, UiServices &services, const QString &text,
                                      bool cancellable,
                                      const std::function<Result(const StopToken &)> &work,
                                      bool spoken = true);

/// The untyped core of runWithProgress: `work` runs on the worker; false when it was stopped.
bool runWorkWithProgress(QWidget *window, UiServices &services, const QString &text,
                         bool cancellable, const std::function<void(const StopToken &)> &work,
                         bool spoken = true);

template<class Result>
std::optional<Result> runWithProgress(QWidget *window, UiServices &services, const QString &text,
                                      bool cancellable,
                                      const std::function<Result(const StopToken &)> &work,
                                      bool spoken)
{
    std::optional<Result> result;
    if (!runWorkWithProgress(
            window, services, text, cancellable,
            [&](const StopToken &stop) { result.emplace(work(stop)); }, spoken))
        return std::nullopt;
    return result;
}
