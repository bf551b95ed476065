#pragma once

// Records made from a URL alone, for rules that read nothing but the name and the folder flag.

#include "model/FileItem.h"

#include <QtCore/QUrl>

namespace wf::test {

/// The item at `url` with its name and folder flag; every other field empty.
inline FileItem fileAt(const QUrl &url, bool isDirectory = false)
{
    FileItem item;
    item.url = url;
    item.name = url.fileName();
    item.isDirectory = isDirectory;
    return item;
}

} // namespace wf::test
