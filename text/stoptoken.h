#pragma once

// Asking a long read to stop before its end: whoever starts the read keeps a StopSource and
// hands the read its StopToken; the read looks at the token now and then (once a piece of the
// file, once some thousands of lines or records) and ends by throwing ReadStopped.

#include <atomic>
#include <exception>
#include <memory>

/// What a read that was asked to stop throws: it ends without a result, and whoever asked for
/// the stop drops it. Not a failure: it is never shown.
class ReadStopped : public std::exception
{
public:
    const char *what() const noexcept override { return "the read was stopped"; }
};

/// The read's side of a stop. A default token is never stopped, and costs one test of a null
/// pointer a look.
class StopToken
{
public:
    StopToken() = default;

    /// Whether a stop has been asked for.
    bool stopRequested() const { return m_flag && m_flag->load(std::memory_order_relaxed); }
    /// Throws ReadStopped once a stop has been asked for.
    void throwIfStopped() const
    {
        if (stopRequested())
            throw ReadStopped();
    }
    /// Whether a stop can be asked for at all: false for a default token.
    bool stoppable() const { return m_flag != nullptr; }

private:
    friend class StopSource;
    explicit StopToken(std::shared_ptr<const std::atomic<bool>> flag) : m_flag(std::move(flag)) {}

    std::shared_ptr<const std::atomic<bool>> m_flag;
};

/// The starter's side of a stop: its tokens, shared with the read's threads, stay valid for as
/// long as any of them is held.
class StopSource
{
public:
    StopSource() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}

    /// Asks every read holding one of this source's tokens to stop; it does not wait.
    void requestStop() { m_flag->store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return m_flag->load(std::memory_order_relaxed); }
    StopToken token() const { return StopToken(m_flag); }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};
