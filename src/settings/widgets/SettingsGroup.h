#pragma once

#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace wf {

class SettingsRow;

// TODO(stand-in): final look (theme card colour and border).
/// The rows of one settings group drawn together on one rounded card. GUI thread.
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
