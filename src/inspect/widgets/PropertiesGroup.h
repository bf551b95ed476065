#pragma once

#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace wf {

/// A Get Info card: rows stacked with a faint divider (40 %) between two rows only, 12 px side
/// padding, on a rounded rectangle (radius 12) of the text colour at 5 %. GUI thread.
class PropertiesGroup : public QWidget
{
    Q_OBJECT
public:
    explicit PropertiesGroup(QWidget *parent = nullptr);
    /// Adds a row (owned) under the others.
    void addRow(QWidget *row);
    /// Puts a row (owned) at `index` among the rows (clamped), with its divider.
    void insertRow(int index, QWidget *row);
    int rowCount() const { return m_rows; }
    int dividerCount() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
    int m_rows = 0;
};

} // namespace wf
