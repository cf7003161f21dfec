#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>

#include <thread>
#include <utility>

// Spooler libraries (CUPS, winspool) block; their calls run here on a thread of their own so the
// interface never waits on them. The caller's coroutine resumes on its own thread with the result.
namespace blocking_call {

// `fn` must not touch Qt objects of the calling thread: it gets copies of what it needs. The
// thread is detached and owns the promise, so an abandoned await does not leave it dangling.
template <typename T, typename F> QCoro::Task<T> run(F fn) {
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    std::thread([p = std::move(promise), fn = std::move(fn)]() mutable {
        p.start();
        p.addResult(fn());
        p.finish();
    }).detach();
    co_return co_await future;
}

} // namespace blocking_call
