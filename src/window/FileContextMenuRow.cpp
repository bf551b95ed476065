#include "window/FileContextMenuRow.h"

#include <QtCore/QCoreApplication>

namespace wf {

QString tagColorTitle(TagColor color)
{
    switch (color) {
    case TagColor::red: return QCoreApplication::translate("FileContextMenuModel", "Red", "Tag color name");
    case TagColor::orange: return QCoreApplication::translate("FileContextMenuModel", "Orange", "Tag color name");
    case TagColor::yellow: return QCoreApplication::translate("FileContextMenuModel", "Yellow", "Tag color name");
    case TagColor::green: return QCoreApplication::translate("FileContextMenuModel", "Green", "Tag color name");
    case TagColor::blue: return QCoreApplication::translate("FileContextMenuModel", "Blue", "Tag color name");
    case TagColor::purple: return QCoreApplication::translate("FileContextMenuModel", "Purple", "Tag color name");
    case TagColor::gray: return QCoreApplication::translate("FileContextMenuModel", "Gray", "Tag color name");
    }
    return {};
}

QString FileContextMenuRow::id() const
{
    return std::visit([](const auto &row) -> QString {
        if constexpr (requires { row.id; })
            return row.id;
        else
            return QStringLiteral("tags");
    }, content);
}

} // namespace wf
