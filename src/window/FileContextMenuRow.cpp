#include "window/FileContextMenuRow.h"

namespace wf {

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
