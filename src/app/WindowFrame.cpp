#include "app/WindowFrame.h"

#include "platform/DefaultsStore.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

#include <cmath>

namespace wf::windowFrame {

QString lastFrameKey()
{
    return QStringLiteral("Wrenfold.window.lastFrame");
}

QString toString(const QRect &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

std::optional<QRect> fromString(const QString &text)
{
    static const QString number = QStringLiteral(R"(\s*(-?\d+(?:\.\d+)?)\s*)");
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*\{\s*\{%1,%1\}\s*,\s*\{%1,%1\}\s*\}\s*$)").arg(number));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto at = [&](int i) { return static_cast<int>(std::lround(match.captured(i).toDouble())); };
    return QRect(at(1), at(2), at(3), at(4));
}

QRect defaultFrame(const QRect &visible)
{
    const int width = std::min(visible.width() - 40, kDefaultMaxWidth);
    const int height = std::min(visible.height() - 40, kDefaultMaxHeight);
    // Centred on the visible frame; the halves round the same way on every screen.
    const int x = visible.x() + (visible.width() - width) / 2;
    const int y = visible.y() + (visible.height() - height) / 2;
    return QRect(x, y, width, height);
}

std::optional<QRect> restoredFrame(const platform::DefaultsStore &defaults, const QList<QRect> &screens,
                                   const std::optional<QRect> &primary, bool positionsSupported)
{
    if (const std::optional<QString> text = defaults.stringValue(lastFrameKey())) {
        if (const std::optional<QRect> stored = fromString(*text)) {
            const bool largeEnough = stored->width() >= kMinimumWidth && stored->height() >= kMinimumHeight;
            const bool onScreen = !positionsSupported
                || std::any_of(screens.begin(), screens.end(), [&](const QRect &screen) { return screen.intersects(*stored); });
            if (largeEnough && onScreen)
                return stored;
        }
    }
    if (!primary)
        return std::nullopt;
    return defaultFrame(*primary);
}

QRect cascaded(const QRect &frame, const QRect &reference)
{
    return QRect(reference.x() + kCascadeOffset, reference.y() + kCascadeOffset, frame.width(), frame.height());
}

QRect clampToScreen(const QRect &frame, const std::optional<QRect> &visible, const QMargins &margins)
{
    if (!visible)
        return frame;
    // QRect's right() and bottom() are the last pixel inside, on both sides alike.
    const QRect decorated = frame.marginsAdded(margins);
    if (decorated.right() > visible->right() || decorated.bottom() > visible->bottom())
        return QRect(visible->topLeft() + QPoint(margins.left(), margins.top()), frame.size());
    return frame;
}

QSize minimumSize(const std::optional<QRect> &visible, const QMargins &margins)
{
    constexpr int kFloor = 100;
    QSize minimum(kMinimumWidth, kMinimumHeight);
    if (!visible)
        return minimum;
    const QSize room = visible->size().shrunkBy(margins);
    return {std::clamp(room.width(), kFloor, minimum.width()), std::clamp(room.height(), kFloor, minimum.height())};
}

bool shouldSave(const SaveCheck &check)
{
    if (!check.visible || check.maximizedOrFullScreen)
        return false;
    if (check.clientSize.width() < kMinimumWidth || check.clientSize.height() < kMinimumHeight)
        return false;
    if (check.screen) {
        if (check.frameGeometry.width() >= check.screen->width() - kFillMargin
            || check.frameGeometry.height() >= check.screen->height() - kFillMargin)
            return false;
    }
    return true;
}

} // namespace wf::windowFrame
