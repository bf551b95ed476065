#pragma once

#include "model/JsonCodec.h"

#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// A record kept as JSON bytes, a data value, under one key of the settings store.
///
/// A value that is there but does not read (damaged, or written by a later version with a
/// field this one does not know) is never written over without trace: before the first write
/// over it, it is kept under "<key>.unreadable" and one line is logged. Whether it reads is
/// asked again at each write, so a record the store never loaded (the tab session is read
/// by one window and written by the same one later) is kept just as well. GUI thread only.
namespace storedRecord {

/// Whether stored bytes decode as the record.
using Reads = std::function<bool(const QByteArray &bytes)>;

/// The bytes under `key`; none when there is no value or one of another type.
std::optional<QByteArray> read(const platform::DefaultsStore &defaults, const QString &key);

/// Stores `bytes` under `key`, first keeping a present value that is not data or that
/// `reads` refuses under "<key>.unreadable".
void write(platform::DefaultsStore &defaults, const QString &key, const QByteArray &bytes, const Reads &reads);

/// The key the unreadable value of `key` is kept under.
QString unreadableKey(const QString &key);

/// The strings of a stored array of strings (DefaultsStore's normalized form); none for any
/// other value, an array holding anything but strings included. Pure.
std::optional<QStringList> stringArray(const QVariant &value);

/// Whether a stored value (an array, a dictionary, in DefaultsStore's normalized form) reads.
using ValueReads = std::function<bool(const QVariant &value)>;

/// Keeps a present value of `key` that `reads` refuses under "<key>.unreadable", unless that
/// key holds the same value already, and logs it. Answers whether it kept the value now. For
/// stores that change the key in other ways (DefaultsStore::update()).
bool keepUnreadable(platform::DefaultsStore &defaults, const QString &key, const ValueReads &reads);

/// Stores `value` under `key` for keys that hold an array or a dictionary rather than data,
/// with the same care as write(): a present value that `reads` refuses is first kept under
/// "<key>.unreadable". Returns whether the store took the value (see DefaultsStore::set()).
bool writeValue(platform::DefaultsStore &defaults, const QString &key, const QVariant &value, const ValueReads &reads);

/// The record in `bytes`; none when any part of it does not read. Pure.
template<typename T>
std::optional<T> decode(const QByteArray &bytes)
{
    Decoded<T> value = JsonDecoder::standard().decode<T>(bytes);
    if (!value)
        return std::nullopt;
    return std::move(*value);
}

/// The record stored under `key`; none when there is none or it does not read.
template<typename T>
std::optional<T> load(const platform::DefaultsStore &defaults, const QString &key)
{
    const std::optional<QByteArray> bytes = read(defaults, key);
    return bytes ? decode<T>(*bytes) : std::nullopt;
}

/// Stores the record's compact JSON under `key`, keeping an unreadable value aside first.
template<typename T>
void save(platform::DefaultsStore &defaults, const QString &key, const T &record)
{
    write(defaults, key, encodeJson(record), [](const QByteArray &bytes) { return decode<T>(bytes).has_value(); });
}

} // namespace storedRecord

/// The one `Store` made over the process's settings store, made on first use. When the
/// process's store is replaced (a test installs its own), the next call makes a new one over
/// it; the one before stays alive, since windows may still hold it.
template<typename Store, typename Defaults>
Store &storeOverSharedDefaults(Defaults &(*sharedDefaults)())
{
    static Store *store = nullptr;
    static QPointer<Defaults> madeOver;
    Defaults *defaults = &sharedDefaults();
    // A store freed since reads as null, so a new one at the same address is noticed.
    if (!store || madeOver.data() != defaults) {
        store = new Store(defaults);
        madeOver = defaults;
    }
    return *store;
}

} // namespace wf
