#include "remote/ftp/FTPSessionReuseList.h"

#include "platform/DefaultsStore.h"

#include <QtCore/QMutex>

#include <algorithm>

namespace wf {

namespace {

QMutex &listLock()
{
    static QMutex lock;
    return lock;
}

QString storeKey()
{
    return QString::fromLatin1(FTPSessionReuseList::defaultsKey);
}

// Held under listLock(). Entries that are no strings are dropped with the next write.
QStringList readKeys()
{
    QStringList keys;
    for (const QVariant &entry : platform::DefaultsStore::shared().arrayValue(storeKey()).value_or(QVariantList())) {
        if (entry.typeId() == QMetaType::QString)
            keys.append(entry.toString());
    }
    return keys;
}

void writeKeys(QStringList keys)
{
    keys.removeDuplicates();
    std::sort(keys.begin(), keys.end());
    QVariantList array;
    for (const QString &key : keys)
        array.append(key);
    platform::DefaultsStore::shared().set(storeKey(), array);
}

} // namespace

bool FTPSessionReuseList::contains(const QString &key)
{
    QMutexLocker lock(&listLock());
    return readKeys().contains(key);
}

void FTPSessionReuseList::remember(const QString &key)
{
    QMutexLocker lock(&listLock());
    QStringList keys = readKeys();
    if (keys.contains(key))
        return;
    keys.append(key);
    writeKeys(keys);
}

void FTPSessionReuseList::forget(const QString &key)
{
    QMutexLocker lock(&listLock());
    QStringList keys = readKeys();
    if (keys.removeAll(key) == 0)
        return;
    writeKeys(keys);
}

QStringList FTPSessionReuseList::keys()
{
    QMutexLocker lock(&listLock());
    return readKeys();
}

} // namespace wf
