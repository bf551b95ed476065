#include "sidebar/NameTint.h"

#include <array>

namespace wf {

QColor nameTint(QStringView name)
{
    // TODO(stand-in): the sidebar's own palette
    static constexpr std::array<QRgb, 8> kPalette{
        0xff0a84ff, // blue
        0xffbf5af2, // purple
        0xffff375f, // pink
        0xffff453a, // red
        0xffff9f0a, // orange
        0xffe5b800, // yellow
        0xff30d158, // green
        0xff40c8e0, // teal
    };
    char32_t scalar = 0;
    if (!name.isEmpty()) {
        const QChar first = name.front();
        scalar = first.isHighSurrogate() && name.size() > 1 && name[1].isLowSurrogate()
            ? QChar::surrogateToUcs4(first, name[1])
            : char32_t(first.unicode());
    }
    return QColor::fromRgba(kPalette[scalar % kPalette.size()]);
}

} // namespace wf
