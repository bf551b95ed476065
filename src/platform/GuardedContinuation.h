#pragma once

#include <QtCore/QFuture>
#include <QtCore/QFutureWatcher>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <type_traits>
#include <utility>

namespace wf::platform {

namespace detail {

template <typename Function>
struct ContinuationSignature : ContinuationSignature<decltype(&Function::operator())> {
};
template <typename Class, typename Result, typename... Args>
struct ContinuationSignature<Result (Class::*)(Args...) const> {
    using type = Result(Args...);
};
template <typename Class, typename Result, typename... Args>
struct ContinuationSignature<Result (Class::*)(Args...)> {
    using type = Result(Args...);
};

template <typename Function, typename Result, typename... Args>
auto guardContinuation(QObject *context, Function &&function, std::type_identity<Result(Args...)>)
{
    static_assert(std::is_void_v<Result>, "a guarded continuation has nothing to give when its context is gone");
    // The same parameter types as the function: QFuture::then() picks what to pass by them.
    return [context = QPointer<QObject>(context), function = std::forward<Function>(function)](Args... args) mutable {
        if (context)
            function(std::forward<Args>(args)...);
    };
}

} // namespace detail

/// `function` for QFuture::then(QCoreApplication::instance(), …), run only while `context`
/// exists. Qt's own then(context, …) reads its guard of the context and posts to it from the
/// thread that finishes the future, which races with the context being destroyed meanwhile on
/// the GUI thread (an event posted to a deleted object, a crash). Posted to the application
/// object instead, the guard is read on the GUI thread, where nothing can destroy the context
/// in between. The context must live on the GUI thread; the function returns nothing.
template <typename Function>
auto guardedBy(QObject *context, Function &&function)
{
    using Plain = std::remove_cvref_t<Function>;
    return detail::guardContinuation(context, std::forward<Function>(function),
                                     std::type_identity<typename detail::ContinuationSignature<Plain>::type>());
}

/// Runs `function` with the result of `future` on the GUI thread once it is finished, while
/// `context` exists; a future cancelled without a result runs nothing. Use it for a future that
/// may finish while it is being continued (a pool task, a queue's promise). The Qt 6.4 that
/// Wrenfold runs on runs a then() continuation twice when the future finishes just as it is
/// attached, and the second run crashes on its spent promise, whatever the context. A watcher
/// owned by the context hears of the end through events posted to itself instead, and goes with
/// the context. The context must live on the GUI thread; the function returns nothing.
template <typename T, typename Function>
void whenFinished(const QFuture<T> &future, QObject *context, Function &&function)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, function = std::forward<Function>(function)]() mutable {
                         watcher->deleteLater();
                         const QFuture<T> done = watcher->future();
                         if constexpr (std::is_void_v<T>) {
                             if (!done.isCanceled())
                                 function();
                         } else if (done.resultCount() > 0) {
                             function(done.result());
                         }
                     });
    watcher->setFuture(future);
}

} // namespace wf::platform
