#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// The settings window's root. GUI thread only.
// TODO(stand-in): the sections and their pages, and the search field
class SettingsRoot : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsRoot(QWidget *parent = nullptr);

    /// The section shown, by its identifier ("general" first).
    QString selection = QStringLiteral("general");
    QString searchQuery;
};

} // namespace wf
