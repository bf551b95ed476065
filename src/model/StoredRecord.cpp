/*
 * Both writers call keepUnreadable() before they replace a value, since afterwards the old value
 * could no longer be copied aside. Whether a value reads is decided by the caller's function, so
 * nothing here depends on a record's format.
 */
#include "model/StoredRecord.h"

#include "platform/DefaultsStore.h"
#include "platform/Log.h"

WF_DEFINE_LOG(lcStoredRecords, "settings")

namespace wf::storedRecord {

std::optional<QByteArray> read(const platform::DefaultsStore &defaults, const QString &key)
{
    return defaults.dataValue(key);
}

QString unreadableKey(const QString &key)
{
    return key + QStringLiteral(".unreadable");
}

bool keepUnreadable(platform::DefaultsStore &defaults, const QString &key, const ValueReads &reads)
{
    const QVariant present = defaults.value(key);
    if (!present.isValid() || reads(present))
        return false;
    // The types are compared too, because QVariant calls an int 1 and a double 1.0 equal.
    const QVariant kept = defaults.value(unreadableKey(key));
    if (kept.typeId() == present.typeId() && kept == present)
        return false;
    defaults.set(unreadableKey(key), present);
    qCWarning(lcStoredRecords, "%s could not be read; its value is kept under %s before it is replaced",
              qPrintable(key), qPrintable(unreadableKey(key)));
    return true;
}

void write(platform::DefaultsStore &defaults, const QString &key, const QByteArray &bytes, const Reads &reads)
{
    // The type check comes first: toByteArray() would also convert a string, which could then pass
    // as a readable record.
    keepUnreadable(defaults, key, [&reads](const QVariant &present) {
        return present.typeId() == QMetaType::QByteArray && reads(present.toByteArray());
    });
    defaults.setData(key, bytes);
}

std::optional<QStringList> stringArray(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList strings;
    for (const QVariant &entry : value.toList()) {
        // One foreign entry refuses the whole array, so ["a", 1] gives nothing, while an empty
        // array gives an empty list.
        if (entry.typeId() != QMetaType::QString)
            return std::nullopt;
        strings.append(entry.toString());
    }
    return strings;
}

bool writeValue(platform::DefaultsStore &defaults, const QString &key, const QVariant &value, const ValueReads &reads)
{
    keepUnreadable(defaults, key, reads);
    return defaults.set(key, value);
}

} // namespace wf::storedRecord
