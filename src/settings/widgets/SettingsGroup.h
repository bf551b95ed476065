#pragma once

#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace wf {

class SettingsRow;

/// The rows of one settings group stacked without spacing on one card of radius 12 in the
/// theme's content colour (the system text background under the system look), without border
/// or shadow; it repaints when the theme's colours change. GUI thread.
class SettingsGroup : public QWidget
{
    Q_OBJECT
public:
    /// Takes ownership of the rows and shows them in the given order.
    explicit SettingsGroup(const QList<SettingsRow *> &content, QWidget *parent = nullptr);

    QList<SettingsRow *> content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<SettingsRow *> m_content;
};

} // namespace wf
