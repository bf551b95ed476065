#pragma once

#include "model/RawValue.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// The part of a layout list store that is the same for every catalogue: its signals, its
/// version and how a save is written and announced.
class LayoutListStoreBase : public QObject
{
    Q_OBJECT
public:
    /// 0 when the store is made, raised by each save; never stored.
    qint64 version() const { return m_version; }

Q_SIGNALS:
    void visibleItemsChanged();
    void versionChanged();

protected:
    LayoutListStoreBase(platform::DefaultsStore *defaults, const QString &key, QObject *parent);

    /// The names stored under the key; none when there is no array of strings (or no store).
    std::optional<QStringList> readNames() const;
    /// Stores `names` as an array under the key. A value there that is no array of strings is
    /// first kept under storedRecord::unreadableKey(), once, with one line logged.
    void writeNames(const QStringList &names);
    /// Raises version(), writes `names` and posts "Wrenfold.sidebarLayoutDidChange" with no
    /// object, so that whatever rebuilds for the sidebar's layout rebuilds for this one too.
    void saveNames(const QStringList &names);

    QPointer<platform::DefaultsStore> m_defaults;

private:
    QString m_key;
    qint64 m_version = 0;
};

/// A list of catalogue cases, each at most once, that the person arranges: kept under one
/// settings key as an array of raw names, read once when the store is made (a change another
/// process writes is seen at the next start). Only save() writes the list, raises version()
/// and posts the layout notice, so every operation that saves raises version() by exactly 1
/// and posts once; visibleItemsChanged() comes before versionChanged(). A stored value that is
/// no array of strings reads as no list and is kept aside before the first save over it.
/// Without a settings store the list lives in memory only. GUI thread only.
template<RawRepresentable E>
class LayoutListStore : public LayoutListStoreBase
{
public:
    const QList<E> &visibleItems() const { return m_visibleItems; }

    /// Takes `items` (a repeat left out, each case where it first comes) without saving;
    /// signals only for a different list.
    void setVisibleItems(const QList<E> &items)
    {
        QList<E> unique;
        for (const E item : items) {
            if (!unique.contains(item))
                unique.append(item);
        }
        if (unique == m_visibleItems)
            return;
        m_visibleItems = unique;
        Q_EMIT visibleItemsChanged();
    }

    /// The raw names of visibleItems(), in order.
    QStringList visibleItemNames() const
    {
        QStringList names;
        for (const E item : m_visibleItems)
            names.append(rawValue(item));
        return names;
    }

    /// Every case not shown, in declaration order.
    QList<E> hiddenItems() const
    {
        QList<E> hidden;
        for (const E item : allCases<E>()) {
            if (!m_visibleItems.contains(item))
                hidden.append(item);
        }
        return hidden;
    }

    /// Puts `item` directly in front of `before`, or last when there is no `before` or it is
    /// hidden (a hidden item comes in this way), and saves, also when the order stays as it
    /// was; nothing at all when `before` is the item itself.
    void move(E item, std::optional<E> before)
    {
        if (before == item)
            return;
        QList<E> items = m_visibleItems;
        items.removeAll(item);
        const qsizetype at = before ? items.indexOf(*before) : -1;
        if (at < 0)
            items.append(item);
        else
            items.insert(at, item);
        setVisibleItems(items);
        save();
    }

    /// Raises version(), writes the list and posts the layout notice.
    void save() { saveNames(visibleItemNames()); }

    /// The cases `names` stand for, in their order; a name seen earlier in the list, or one
    /// that names no case, is skipped. Pure.
    static QList<E> itemsNamed(const QStringList &names)
    {
        QList<E> items;
        QSet<QString> seen;
        for (const QString &name : names) {
            if (seen.contains(name))
                continue;
            seen.insert(name);
            if (const std::optional<E> item = fromRawValue<E>(name))
                items.append(*item);
        }
        return items;
    }

protected:
    LayoutListStore(platform::DefaultsStore *defaults, const QString &key, QObject *parent)
        : LayoutListStoreBase(defaults, key, parent)
    {
    }

    /// Takes the item out and saves; nothing when it is not shown.
    void takeOut(E item)
    {
        if (!m_visibleItems.removeOne(item))
            return;
        Q_EMIT visibleItemsChanged();
        save();
    }

    QList<E> m_visibleItems;
};

} // namespace wf
