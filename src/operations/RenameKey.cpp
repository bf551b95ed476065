#include "operations/RenameKey.h"

#include "platform/Paths.h"
#include "platform/TextEquality.h"

#include <algorithm>

namespace wf {

QString renameKey(const QString &name, bool foldsCase)
{
    // ASCII is already in NFC and folds by itself: the common case costs no normalisation.
    if (std::ranges::all_of(name, [](QChar c) { return c.unicode() < 0x80; }))
        return foldsCase ? name.toLower() : name;
    return platform::mappedAroundKeptBytes(name, [foldsCase](const QString &run) {
        const QString canonical = platform::canonicalText(run);
        return foldsCase ? canonical.toCaseFolded() : canonical;
    });
}

} // namespace wf
