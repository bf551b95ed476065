#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// The window's toolbar; with title accessories when it shares the merged title row.
/// GUI thread only.
// TODO(stand-in): the toolbar's items; it is an empty row
class TopToolbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumRowHeight = 52;

    explicit TopToolbar(bool titleAccessories, QWidget *parent = nullptr);

    bool titleAccessories() const { return m_titleAccessories; }

private:
    bool m_titleAccessories;
};

} // namespace wf
