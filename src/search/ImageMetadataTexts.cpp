/*
 * Turns raw photo metadata into short display texts, with nothing returned where there is no
 * usable value.
 */
#include "search/ImageMetadataTexts.h"

#include <cmath>
#include <limits>

namespace wf {

std::optional<QString> metadataNumberText(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::round(value);
    // 35.0 rounds to itself and takes this branch, giving "35"; 2.8 rounds to 3, differs, and goes
    // to the one-decimal text below.
    if (whole == value) {
        // Beyond 2^63 a double has no 64-bit integer text.
        if (std::fabs(whole) >= 9.2233720368547758e18)
            return std::nullopt;
        return QString::number(qint64(whole));
    }
    return QString::asprintf("%.1f", value);
}

namespace {
std::optional<QString> trimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    qsizetype start = 0, end = text->size();
    while (start < end && (text->at(start) == u' ' || text->at(start) == u'\t'))
        ++start;
    while (end > start && (text->at(end - 1) == u' ' || text->at(end - 1) == u'\t'))
        --end;
    const QString result = text->mid(start, end - start);
    // Text that was only spaces and tabs counts as absent, so cameraName() falls back to the other
    // field.
    return result.isEmpty() ? std::nullopt : std::optional<QString>(result);
}
} // namespace

std::optional<QString> cameraName(const std::optional<QString> &make, const std::optional<QString> &model)
{
    const std::optional<QString> maker = trimmed(make);
    const std::optional<QString> name = trimmed(model);
    // Make "Acme" with model "ACME X1" gives "ACME X1"; with model "X1" it gives "Acme X1".
    if (maker && name)
        return name->contains(*maker, Qt::CaseInsensitive) ? *name : *maker + u' ' + *name;
    return name ? name : maker;
}

} // namespace wf
