/*
 * Picks a colour from the name's first code point, joining a surrogate pair into one scalar; "A"
 * is 65, and 65 modulo 8 gives entry 1.
 */
#include "sidebar/FolderTint.h"

#include "ui/Palette.h"

namespace wf {

int folderTintIndex(QStringView name)
{
    char32_t scalar = 0;
    if (!name.isEmpty()) {
        const QChar first = name.front();
        scalar = first.isHighSurrogate() && name.size() > 1 && name[1].isLowSurrogate()
            ? QChar::surrogateToUcs4(first, name[1])
            : char32_t(first.unicode());
    }
    return int(scalar % Palette::tintPalette().size());
}

QColor folderTint(QStringView name)
{
    return Palette::tintPalette()[size_t(folderTintIndex(name))];
}

} // namespace wf
