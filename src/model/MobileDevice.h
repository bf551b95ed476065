#pragma once

#include <QtCore/QString>

#include <optional>

namespace wf {

/// An iPhone, iPad or iPod touch seen on the cable since launch: who it is, what it is, whether
/// it is attached and unlocked, and its storage and battery figures. A plain value.
struct MobileDevice {
    /// The kind of device, which picks its symbol and its system's name.
    enum class Class { iPhone, iPad, iPod };

    QString id;   ///< the device's UDID, as the daemon reports it (letter case kept)
    QString name; ///< the name the person gave the device
    bool isConnected = true; ///< attached on the cable now
    bool isLocked = false;   ///< the device is locked, so its camera roll cannot be read
    Class deviceClass = Class::iPhone;
    QString productType{}; ///< the model identifier ("iPhone14,2"); may be empty
    QString osVersion{};   ///< as the device reports it; may be empty
    std::optional<qint64> capacityBytes{};
    std::optional<qint64> freeBytes{};
    std::optional<int> batteryPercent{}; ///< none until read, or for a device without battery
    bool isCharging = false;

    /// "iPhone", "iPad" or "iPod"; none for any other text.
    static std::optional<Class> classFromText(const QString &text);
    static QString classText(Class deviceClass);

    /// The model's name ("iPhone 13 Pro"); by class for a model not in the table.
    QString productName() const;
    /// The header's second line: the product name, the system and its version, and the storage
    /// when both figures are known, joined by " · ".
    QString subtitle() const;
    /// The battery symbol to draw; none without a charge figure.
    std::optional<QString> batterySymbolName() const;

    friend bool operator==(const MobileDevice &, const MobileDevice &) = default;
};

/// The name of a model identifier, or empty when the table does not know it. Built on first use.
QString mobileDeviceProductName(const QString &productType);

} // namespace wf
