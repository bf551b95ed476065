#pragma once

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;

namespace wf {

// TODO(stand-in): final look (theme fonts and symbol names mapped to icons).
/// The small caption above a settings group. GUI thread.
class SettingsGroupLabel : public QWidget
{
    Q_OBJECT
public:
    SettingsGroupLabel(const QString &title, const std::optional<QString> &symbol = std::nullopt,
                       QWidget *parent = nullptr);

    QString title() const;

private:
    QLabel *m_title;
};

} // namespace wf
