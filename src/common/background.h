#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

// Work too long for one frame of the interface thread (decoding a large reply, freeing thousands
// of objects, blurring a shadow), done on a pool of the client's own.
namespace background {

// The pool that work runs on (not Qt's global one: the interface's painting waits on that). Made
// with the application, whose end waits for its last jobs.
QThreadPool *pool();

// Bodies from this size on are decoded on a pool thread: a list of 10,000 sales takes tens of
// milliseconds to parse, longer than a frame.
inline constexpr qsizetype kDecodeBytes = 64 * 1024;

// Runs `work` on a pool thread (here and now when `elsewhere` is false) and awaits its result
// without blocking the caller's event loop. `work` must touch nothing but its own copies.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> run(Work work, bool elsewhere = true) {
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
template <typename Container>
void release(Container &&value, qsizetype bigFrom = 1000) {
    if (value.size() < bigFrom)
        return;
    pool()->start([old = std::forward<Container>(value)]() mutable { old = {}; });
}

} // namespace background
