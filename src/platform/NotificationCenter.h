#pragma once

#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <functional>
#include <vector>

namespace wf::platform {

/// One posted notification: a name as the design writes it ("Wrenfold.fileTagsDidChange"),
/// an optional object (a URL, a string, a QObject pointer…) and an info map.
struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

/// The process-wide notification bus.
///
/// post() may be called from any thread. Observers always run on the GUI thread: a post made
/// there is delivered before post() returns, in the order observers were added; a post made
/// on another thread is queued to the GUI thread. An observer is tied to a context object and
/// is dropped when that object is destroyed; a context destroyed while a delivery is queued
/// simply gets nothing.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const Notification &)>;
    using ObserverId = quint64;

    static NotificationCenter &shared();

    /// Observes notifications named `name` (all names when empty) whose object equals
    /// `object` (every object when `object` is invalid). GUI thread.
    ObserverId addObserver(const QString &name, QObject *context, Handler handler,
                           const QVariant &object = {});
    void removeObserver(ObserverId id);
    /// Removes every observer tied to `context`.
    void removeObservers(QObject *context);

    void post(const Notification &notification);
    void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {})
    {
        post(Notification{name, object, userInfo});
    }

    /// Observers currently registered (for tests of clean-up).
    int observerCount() const;

private:
    explicit NotificationCenter(QObject *parent = nullptr);
    void deliver(const Notification &notification);

    struct Observer {
        ObserverId id;
        QString name;
        QVariant object;
        QPointer<QObject> context;
        bool hasContext;
        std::shared_ptr<Handler> handler;
    };
    mutable QMutex m_mutex;
    std::vector<Observer> m_observers;
    ObserverId m_nextId = 1;
};

} // namespace wf::platform
