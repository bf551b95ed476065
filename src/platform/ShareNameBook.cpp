#include "platform/ShareNameBook.h"

#include <QtCore/QMutex>

#include <deque>
#include <utility>

namespace wf::platform {

namespace {

constexpr std::size_t kMaxHosts = 4096;
constexpr qsizetype kMaxNamesPerHost = 256;

struct Book {
    QMutex mutex;
    std::deque<std::pair<QString, QStringList>> hosts; ///< host in lower case, names newest first
};

Book &book()
{
    static Book instance;
    return instance;
}

QString hostKey(const QString &host)
{
    QString key = host.toLower();
    if (key.startsWith(u'[') && key.endsWith(u']'))
        key = key.mid(1, key.size() - 2);
    return key;
}

} // namespace

void rememberShareNames(const QString &host, const QStringList &names)
{
    const QString key = hostKey(host);
    if (key.isEmpty())
        return;
    Book &b = book();
    QMutexLocker lock(&b.mutex);
    auto entry = std::ranges::find(b.hosts, key, &std::pair<QString, QStringList>::first);
    if (entry == b.hosts.end()) {
        if (b.hosts.size() >= kMaxHosts)
            b.hosts.pop_front();
        b.hosts.emplace_back(key, QStringList());
        entry = std::prev(b.hosts.end());
    }
    QStringList &known = entry->second;
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        known.removeIf([&](const QString &old) { return old.compare(name, Qt::CaseInsensitive) == 0; });
        known.prepend(name);
    }
    while (known.size() > kMaxNamesPerHost)
        known.removeLast();
}

QString shareNameAsGiven(const QString &host, const QString &written)
{
    const QString key = hostKey(host);
    Book &b = book();
    QMutexLocker lock(&b.mutex);
    const auto entry = std::ranges::find(b.hosts, key, &std::pair<QString, QStringList>::first);
    return entry == b.hosts.end() ? written : shareNameAsGiven(written, entry->second);
}

QString shareNameAsGiven(const QString &written, const QStringList &given)
{
    for (const QString &name : given) {
        if (name.compare(written, Qt::CaseInsensitive) == 0)
            return name;
    }
    return written;
}

void forgetShareNames()
{
    Book &b = book();
    QMutexLocker lock(&b.mutex);
    b.hosts.clear();
}

} // namespace wf::platform
