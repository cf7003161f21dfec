#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QPromise>
#include <QThreadPool>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

// Work too long for one frame of the interface thread (decoding a large reply, freeing thousands
// of objects, blurring a shadow), done on a pool of the client's own.
namespace background {

// The pool that work runs on (not Qt's global one: the interface's painting waits on that). Made
// with the application, whose end waits for its last jobs.
QThreadPool *pool();

// The pool for painting into images off the interface thread: Qt's global one, on whose threads
// the raster engine fills in one piece (from any other thread it splits a large fill over that
// pool and waits for it, several times the fill's own cost). Short painting jobs only: the
// interface's own fills wait on its threads.
inline QThreadPool *paintingPool() {
    return QThreadPool::globalInstance();
}

// Starts `work` (painting that touches nothing but its own copies) on the painting pool; its
// result is taken from the future, waiting for it if need be.
template <typename Work> std::shared_future<std::invoke_result_t<Work>> ahead(Work work) {
    auto task = std::make_shared<std::packaged_task<std::invoke_result_t<Work>()>>(std::move(work));
    auto future = task->get_future().share();
    paintingPool()->start([task] { (*task)(); });
    return future;
}

// Bodies from this size on are decoded on a pool thread: a list of 10,000 sales takes tens of
// milliseconds to parse, longer than a frame.
inline constexpr qsizetype kDecodeBytes = 64 * 1024;

// Runs `work` on a pool thread (here and now when `elsewhere` is false) and awaits its result
// without blocking the caller's event loop. `work` must touch nothing but its own copies.
template <typename Work> QCoro::Task<std::invoke_result_t<Work>> run(Work work, bool elsewhere = true) {
    using Result = std::invoke_result_t<Work>;
    if (!elsewhere)
        co_return work();
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await future;
}

// Lets `value` go on a pool thread when it holds at least `bigFrom` elements.
template <typename Container> void release(Container &&value, qsizetype bigFrom = 1000) {
    if (value.size() < bigFrom)
        return;
    pool()->start([old = std::forward<Container>(value)]() mutable { old = {}; });
}

} // namespace background
