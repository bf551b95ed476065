#pragma once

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

} // namespace wf::platform
