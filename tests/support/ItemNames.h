#pragma once

// Listings as their names, for comparisons that print readably when they fail.

#include "browser/DisplayedListing.h"
#include "model/FileItem.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

namespace wf::test {

inline QStringList itemNames(const QList<FileItem> &items)
{
    QStringList names;
    for (const FileItem &item : items)
        names << item.name;
    return names;
}

inline QStringList itemNames(const DisplayedListing &items)
{
    QStringList names;
    for (const FileItem &item : items)
        names << item.name;
    return names;
}

} // namespace wf::test
