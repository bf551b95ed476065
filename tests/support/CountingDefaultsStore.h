#pragma once

#include "platform/DefaultsStore.h"

#include <QtCore/QStringList>

namespace wf::test {

/// A settings store that notes every key written, so that a test sees writes that change
/// nothing as well.
class CountingDefaultsStore final : public platform::DefaultsStore
{
public:
    QStringList written;
    int writesOf(const QString &key) const { return int(written.count(key)); }

protected:
    void persist(const QString &key, const std::optional<QVariant> &) override { written << key; }
    QFuture<bool> persistUpdate(const QString &key, const std::optional<QVariant> &value, const Change &change) override
    {
        written << key;
        return DefaultsStore::persistUpdate(key, value, change);
    }
};

} // namespace wf::test
