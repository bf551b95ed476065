#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// The bar under the panes. GUI thread only.
// TODO(stand-in): the item counts, free space and path; it is an empty bar
class StatusBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 28;

    explicit StatusBar(QWidget *parent = nullptr);
};

} // namespace wf
