#include "search/MetadataTexts.h"

#include "model/icons/FolderAppearanceCatalog.h"

#include <QtCore/QLocale>

#include <cmath>

namespace wf {

namespace {

/// A string value of the map, trimmed of spaces and tabs only; none for a non-string or an
/// absent key.
std::optional<QString> trimmedString(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return FolderAppearanceCatalog::trimmedSpacesAndTabs(value.toString());
}

} // namespace

QString metadataNumberText(double value)
{
    // 2^63 is the first whole double beyond qint64; the cast below it is defined.
    constexpr double kLimit = 9223372036854775808.0;
    const double rounded = std::round(value);
    if (std::isfinite(value) && rounded == value && rounded >= -kLimit && rounded < kLimit)
        return QString::number(qint64(rounded));
    return QString::asprintf("%.1f", value);
}

std::optional<QString> cameraName(const QVariantMap &exif)
{
    const std::optional<QString> make = trimmedString(exif, kExifMake);
    const std::optional<QString> model = trimmedString(exif, kExifModel);
    if (!model)
        return make;
    if (!make)
        return model;
    if (QLocale().toLower(*model).contains(QLocale().toLower(*make)))
        return model;
    return *make + u' ' + *model;
}

} // namespace wf
