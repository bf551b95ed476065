#pragma once

#include "window/OpenWithService.h"

#include <QtWidgets/QDialog>

#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace wf {

/// The chooser of an application: a message, a filter field and the applications by name with
/// their icons; confirming answers the one chosen. It stands in for picking a program bundle
/// in a file panel, which has no counterpart here. GUI thread.
class ApplicationChooserDialog : public QDialog
{
    Q_OBJECT
public:
    ApplicationChooserDialog(const OpenWithService::ChooserRequest &request, QWidget *parent = nullptr);

    /// The application selected now, if any.
    std::optional<OpenWithService::App> selectedApp() const;
    /// Shows only the applications whose name holds `text` (any case).
    void setFilter(const QString &text);
    QListWidget *list() const { return m_list; }

    /// What the UI installs as OpenWithService's chooser: a window-modal chooser over the
    /// active window that answers once.
    static void present(const OpenWithService::ChooserRequest &request, std::function<void(std::optional<OpenWithService::App>)> reply);

private:
    QList<OpenWithService::App> m_apps;
    QLineEdit *m_filter = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_confirm = nullptr;
};

} // namespace wf
