// The preview's metadata texts: numbers written whole or with one decimal (also those no
// integer holds) and the camera name made from the make and the model.

#include "search/MetadataTexts.h"

#include <gtest/gtest.h>

#include <limits>

using namespace wf;

TEST(MetadataTexts, NumbersAndCameraNames)
{
    // A null text marks the row checked by its shape alone. 9007199254740992 is 2^53 and comes out
    // whole, while 9223372036854775808 is 2^63, one more than the largest qint64, and takes the
    // form with a decimal. 0.04 is not whole, so it keeps its decimal even when that rounds to
    // zero.
    const struct {
        double value;
        const char *text;
    } numbers[] = {
        {50, "50"},
        {2.8, "2.8"},
        {0.04, "0.0"},
        {-2, "-2"},
        {-0.0, "0"},
        {9007199254740992.0, "9007199254740992"},
        {1e300, nullptr}, // one decimal after 301 digits
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {9223372036854775808.0, "9223372036854775808.0"},
    };
    for (const auto &n : numbers) {
        SCOPED_TRACE(n.value);
        const QString text = metadataNumberText(n.value);
        if (n.text)
            EXPECT_EQ(text, QString::fromLatin1(n.text));
        else
            EXPECT_TRUE(text.endsWith(QStringLiteral(".0")) && text.size() == 303) << text.toStdString();
    }

    // An invalid QVariant, written {} in the table, leaves its key out of the map, so a lacking
    // make is a missing entry and not an empty text. The number 42 is valid and does go in.
    const auto exif = [](QVariant make, QVariant model) {
        QVariantMap map;
        if (make.isValid())
            map.insert(QString::fromLatin1(kExifMake), make);
        if (model.isValid())
            map.insert(QString::fromLatin1(kExifModel), model);
        return map;
    };
    // The make is found in the model without regard to case, so "Acme" is not put before "ACME
    // Z9". A value that is not text counts as missing.
    const struct {
        const char *name;
        QVariantMap map;
        std::optional<QString> camera;
    } cameras[] = {
        {"the model names the make", exif(QStringLiteral("Acme"), QStringLiteral("ACME Z9")), QStringLiteral("ACME Z9")},
        {"make and model", exif(QStringLiteral("Acme"), QStringLiteral("Z9")), QStringLiteral("Acme Z9")},
        {"a make alone, trimmed", exif(QStringLiteral(" Acme\t"), {}), QStringLiteral("Acme")},
        {"a model alone", exif({}, QStringLiteral("Z9")), QStringLiteral("Z9")},
        {"a number as the make", exif(42, QStringLiteral("Z9")), QStringLiteral("Z9")},
        {"a number as the model", exif(QStringLiteral("Acme"), 9), QStringLiteral("Acme")},
        {"line breaks are kept", exif(QStringLiteral("Acme\n"), {}), QStringLiteral("Acme\n")},
        {"nothing", {}, std::nullopt},
    };
    for (const auto &c : cameras) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cameraName(c.map), c.camera);
    }
}
