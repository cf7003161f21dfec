#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// Spooler libraries (CUPS, winspool) block; their calls run here on a thread of their own so the
// interface never waits on them. The caller's coroutine resumes on its own thread with the result.
namespace blocking_call {

namespace detail {

// Whether a call that comes back may still hand its result over. It closes when the application
// object goes (and at the latest when the process's statics do): a call still inside the spooler
// then is abandoned, and when it comes back it leaves without touching anything exit tore down.
// It is never destroyed, so a thread that returns during or after exit still finds it.
struct Gate {
    std::mutex mutex;
    bool open = true;
};
Gate &gate();

// Closes the gate; it stays closed.
void closeGate();

} // namespace detail

// Runs `fn` on a thread of its own and resumes with its result, or with nothing once `limit` has
// passed first (a negative limit waits for as long as it takes). The thread is never waited for:
// past the limit it finishes in the background and its result is dropped. `fn` must not touch Qt
// objects of the calling thread: it gets copies of what it needs.
template <typename T, typename F> QCoro::Task<std::optional<T>> run(F fn, std::chrono::milliseconds limit) {
    detail::gate(); // set up here, on the caller's thread, while the application is alive
    auto promise = std::make_unique<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    std::thread([p = std::move(promise), fn = std::move(fn)]() mutable {
        T result = fn();
        detail::Gate &gate = detail::gate();
        const std::lock_guard<std::mutex> lock(gate.mutex);
        if (!gate.open) {
            // Finishing the promise would post to an event loop that no longer exists.
            static_cast<void>(p.release());
            return;
        }
        p->addResult(std::move(result));
        p->finish();
    }).detach();

    if (!future.isFinished()) {
        QFutureWatcher<T> watcher;
        watcher.setFuture(future); // reports "finished" even when it finished in between
        auto finished = qCoro(&watcher, &QFutureWatcherBase::finished, limit);
        co_await finished;
    }
    if (!future.isFinished() || future.resultCount() == 0)
        co_return std::nullopt;
    co_return future.result();
}

// Without a limit.
template <typename T, typename F> QCoro::Task<T> run(F fn) {
    QCoro::Task<std::optional<T>> call = run<T>(std::move(fn), std::chrono::milliseconds(-1));
    std::optional<T> result = co_await call;
    co_return result ? std::move(*result) : T{};
}

} // namespace blocking_call
