#pragma once

#include "model/TagColor.h"

#include <QtCore/QString>

namespace wf {

/// A colour's name as menus and rules show it: "Red" … "Gray", translated. Any thread.
QString tagColorTitle(TagColor color);

} // namespace wf
