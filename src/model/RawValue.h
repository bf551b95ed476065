#pragma once

#include <QtCore/QAnyStringView>
#include <QtCore/QHashFunctions>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <array>
#include <concepts>
#include <optional>
#include <utility>

namespace wf {

/// Enums whose cases are stored by a string raw value (in settings, databases and JSON)
/// declare their table once, in case order:
///
///   enum class ViewMode { grid, list };
///   template<> inline constexpr auto rawValueTable<ViewMode> = std::to_array<RawValueEntry<ViewMode>>({
///       {ViewMode::grid, "grid"}, {ViewMode::list, "list"}});
///
/// and get rawValue(), fromRawValue<E>() (exact, case-sensitive match) and allCases<E>().
template<typename E>
struct RawValueEntry {
    E value;
    const char *raw;
};

template<typename E>
inline constexpr bool rawValueTable = false;

template<typename E>
concept RawRepresentable = std::is_enum_v<E> && !std::same_as<std::remove_cv_t<decltype(rawValueTable<E>)>, bool>;

template<RawRepresentable E>
QString rawValue(E value)
{
    for (const RawValueEntry<E> &entry : rawValueTable<E>) {
        if (entry.value == value)
            return QLatin1StringView(entry.raw);
    }
    Q_UNREACHABLE();
    return {};
}

template<RawRepresentable E>
std::optional<E> fromRawValue(QAnyStringView raw)
{
    for (const RawValueEntry<E> &entry : rawValueTable<E>) {
        if (QAnyStringView::compare(raw, QLatin1StringView(entry.raw)) == 0)
            return entry.value;
    }
    return std::nullopt;
}

template<RawRepresentable E>
size_t qHash(E value, size_t seed = 0)
{
    return ::qHash(std::to_underlying(value), seed);
}

/// Every case, in declaration order.
template<RawRepresentable E>
constexpr auto allCases()
{
    std::array<E, rawValueTable<E>.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = rawValueTable<E>[i].value;
    return cases;
}

} // namespace wf
