/*
 * Sends a page's request with the controller's own load numbers and reports a failed answer as an
 * error message.
 */
#include "app/shell/page_controller.h"

#include <QPointer>

QCoro::Task<std::optional<PageAnswer>> PageController::request(PageRequest request) {
    if (m_disposed)
        co_return std::nullopt;
    QPointer self(this);
    // Copied now because the request is moved into the send, while these are needed after the
    // wait.
    const QString failure = request.failure;
    const QString unreachable = request.unreachable;
    const bool afterDispose = request.afterDispose;
    QCoro::Task<std::optional<PageAnswer>> sending = requestFor(this, m_loads, std::move(request));
    std::optional<PageAnswer> answer = co_await sending;
    // self comes first: m_disposed cannot be read once the controller is deleted.
    if (!self || !answer || (m_disposed && !afterDispose))
        co_return std::nullopt;
    if (!answer->ok() && !failure.isEmpty() && !m_disposed) {
        if (!answer->answered)
            notify(unreachable.isEmpty() ? failure : unreachable, MessageKind::Error);
        else
            notify(answer->text(failure), MessageKind::Error);
    }
    co_return answer;
}
