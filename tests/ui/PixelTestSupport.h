#pragma once

#include <QtGui/QColor>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace wf::test {

/// `top` drawn over the opaque `bottom`.
inline QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

/// Whether a sampled pixel is the expected colour, within `tolerance` per channel.
inline ::testing::AssertionResult near(const QColor &actual, const QColor &expected, int tolerance = 2)
{
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "drawn " << qPrintable(actual.name()) << ", expected "
                                         << qPrintable(expected.name());
}

} // namespace wf::test
