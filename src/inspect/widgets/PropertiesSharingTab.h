#pragma once

#include "model/FileItem.h"

#include <QtWidgets/QWidget>

namespace wf {

/// The Sharing tab of a Get Info window. GUI thread.
// TODO(stand-in): the tab's content; a page with its title so far
class PropertiesSharingTab : public QWidget
{
    Q_OBJECT
public:
    explicit PropertiesSharingTab(const FileItem &item, QWidget *parent = nullptr);

    const FileItem &item() const { return m_item; }

private:
    FileItem m_item;
};

} // namespace wf
