/*
 * Looks up a colour tag's translated name on each call, so the text follows the translators
 * installed at that moment.
 */
#include "model/TagColorTitle.h"

#include <QtCore/QCoreApplication>

namespace wf {

// The context stays that of the context menu, where these names were first translated.
QString tagColorTitle(TagColor color)
{
    switch (color) {
    // Context, source text and disambiguation together form the lookup key; changing one of them
    // loses the existing translations.
    case TagColor::red: return QCoreApplication::translate("FileContextMenuModel", "Red", "Tag color name");
    case TagColor::orange: return QCoreApplication::translate("FileContextMenuModel", "Orange", "Tag color name");
    case TagColor::yellow: return QCoreApplication::translate("FileContextMenuModel", "Yellow", "Tag color name");
    case TagColor::green: return QCoreApplication::translate("FileContextMenuModel", "Green", "Tag color name");
    case TagColor::blue: return QCoreApplication::translate("FileContextMenuModel", "Blue", "Tag color name");
    case TagColor::purple: return QCoreApplication::translate("FileContextMenuModel", "Purple", "Tag color name");
    case TagColor::gray: return QCoreApplication::translate("FileContextMenuModel", "Gray", "Tag color name");
    }
    // Reached only by a number outside the enum, which gets an empty name.
    return {};
}

} // namespace wf
