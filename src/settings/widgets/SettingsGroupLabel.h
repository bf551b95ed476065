#pragma once

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;

namespace wf {

/// The small caption above a settings group: the optional symbol, then the title in capitals
/// (11 px semibold, spaced), all in the secondary colour; read as a heading. GUI thread.
class SettingsGroupLabel : public QWidget
{
    Q_OBJECT
public:
    SettingsGroupLabel(const QString &title, const std::optional<QString> &symbol = std::nullopt,
                       QWidget *parent = nullptr);

    /// The title as given (shown in capitals).
    QString title() const;
    QLabel *titleLabel() const { return m_title; }

private:
    QString m_titleText;
    QLabel *m_title;
};

} // namespace wf
