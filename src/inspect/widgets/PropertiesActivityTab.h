#pragma once

#include "model/FileItem.h"

#include <QtWidgets/QWidget>

namespace wf {

/// The Activity tab of a Get Info window. GUI thread.
// TODO(stand-in): the tab's content; a page with its title so far
class PropertiesActivityTab : public QWidget
{
    Q_OBJECT
public:
    explicit PropertiesActivityTab(const FileItem &item, QWidget *parent = nullptr);

    const FileItem &item() const { return m_item; }

private:
    FileItem m_item;
};

} // namespace wf
