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

void write(platform::DefaultsStore &defaults, const QString &key, const QByteArray &bytes, const Reads &reads)
{
    const QVariant present = defaults.value(key);
    if (present.isValid()) {
        const bool readable = present.typeId() == QMetaType::QByteArray && reads(present.toByteArray());
        if (!readable) {
            defaults.set(unreadableKey(key), present);
            qCWarning(lcStoredRecords, "%s could not be read; its value is kept under %s before it is replaced",
                      qPrintable(key), qPrintable(unreadableKey(key)));
        }
    }
    defaults.setData(key, bytes);
}

} // namespace wf::storedRecord
