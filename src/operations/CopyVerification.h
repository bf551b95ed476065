#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// Whether copies are read back and compared: the person's choice in the settings, and the
/// volume test its middle case needs.
class CopyVerification
{
public:
    enum class Choice { never, externalAndNetwork, always };

    /// The defaults key the settings page writes (the raw value of the chosen case).
    static constexpr char kDefaultsKey[] = "Wrenfold.settings.copyVerification";

    static QList<Choice> allChoices() { return {Choice::never, Choice::externalAndNetwork, Choice::always}; }
    static QString rawValue(Choice choice);
    static std::optional<Choice> fromRawValue(const QString &raw);
    /// The title the settings page shows.
    static QString title(Choice choice);

    /// The stored choice, read afresh from DefaultsStore::shared() on every call, so that a
    /// change applies to the next item copied. Absent, not a string, or any other text reads
    /// as externalAndNetwork. Any thread.
    static Choice current();

    /// Whether a path lies on a network file system or on a removable or USB disk. A missing
    /// path is judged by its nearest existing ancestor, with that ancestor's links resolved
    /// (a link in the home folder to a share counts as the share). False when the mount table
    /// cannot be read. `sysRoot` is where sysfs is mounted. Any thread; blocks on disk.
    static bool isExternalOrNetwork(const QString &path, const QString &sysRoot = QStringLiteral("/sys"));
};

} // namespace wf
