/*
 * Builds the application chooser's dialog, filters its rows and hands the outcome to a callback.
 * The constructor copies the request's applications and makes one list row for each, tagged with
 * its index into that copy. Typing in the field hides rows without removing them, so an index
 * keeps pointing at the same application. Selection and filtering both decide whether the confirm
 * button is enabled, and a hidden current row counts as no choice. present() runs the dialog
 * without blocking and replies when it finishes.
 */
#include "window/widgets/ApplicationChooserDialog.h"

#include "model/icons/FileIcons.h"
#include "ui/widgets/ClearButton.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace wf {

ApplicationChooserDialog::ApplicationChooserDialog(const OpenWithService::ChooserRequest &request, QWidget *parent)
    : QDialog(parent)
    , m_apps(request.apps)
{
    setObjectName(QStringLiteral("applicationChooser"));
    setWindowTitle(request.confirmTitle);
    auto *layout = new QVBoxLayout(this);
    auto *message = new QLabel(request.message, this);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    layout->addWidget(message);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("filter"));
    //: Application chooser: the filter field's placeholder
    m_filter->setPlaceholderText(tr("Search"));
    enableNamedClearButton(m_filter);
    layout->addWidget(m_filter);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("applications"));
    m_list->setIconSize(QSize(24, 24));
    for (qsizetype i = 0; i < m_apps.size(); ++i) {
        const OpenWithService::App &app = m_apps[i];
        // Passing the list as parent appends the row. An application without a name shows its
        // desktop id, which is then also the text the filter matches.
        auto *item = new QListWidgetItem(app.name.isEmpty() ? app.desktopId : app.name, m_list);
        if (const std::optional<IconImage> icon = FileIcons::applicationIcon(app.icon))
            item->setIcon(icon->toIcon());
        item->setData(Qt::UserRole, int(i));
    }
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_confirm = buttons->addButton(request.confirmTitle, QDialogButtonBox::AcceptRole);
    m_confirm->setDefault(true);
    // Disabled until a row becomes current, since nothing is chosen at the start.
    m_confirm->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_filter, &QLineEdit::textChanged, this, &ApplicationChooserDialog::setFilter);
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        m_confirm->setEnabled(current && !current->isHidden());
    });
    connect(m_list, &QListWidget::itemActivated, this, [this] { accept(); });
    resize(420, 480);
}

std::optional<OpenWithService::App> ApplicationChooserDialog::selectedApp() const
{
    const QListWidgetItem *item = m_list->currentItem();
    // The list keeps its current row when the filter hides it, so visibility is checked too: an
    // application that can't be seen is not returned.
    if (!item || item->isHidden())
        return std::nullopt;
    return m_apps.value(item->data(Qt::UserRole).toInt());
}

void ApplicationChooserDialog::setFilter(const QString &text)
{
    const QString wanted = text.trimmed();
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        // Blank text shows every row. Typing " fire " is trimmed to "fire" and keeps "Firefox".
        item->setHidden(!wanted.isEmpty() && !item->text().contains(wanted, Qt::CaseInsensitive));
    }
    // Hiding a row does not change the current one, so currentItemChanged stays silent and the
    // button has to be updated here.
    m_confirm->setEnabled(m_list->currentItem() && !m_list->currentItem()->isHidden());
}

namespace {

/// The window a chooser is modal to: the active one, unless that is a menu's popup (which is
/// about to go, and would take the chooser with it); else the first window shown.
QWidget *dialogParent()
{
    QWidget *active = QApplication::activeWindow();
    // The type must be exactly Qt::Window, so an active dialog is passed over as well as a popup.
    if (active && active->windowType() == Qt::Window && active->isVisible())
        return active;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->windowType() == Qt::Window && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

void ApplicationChooserDialog::present(const OpenWithService::ChooserRequest &request,
                                       std::function<void(std::optional<OpenWithService::App>)> reply)
{
    auto *dialog = new ApplicationChooserDialog(request, dialogParent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    // The selection is read while the dialog still exists; cancelling replies with nullopt.
    connect(dialog, &QDialog::finished, dialog, [dialog, reply = std::move(reply)](int result) {
        reply(result == QDialog::Accepted ? dialog->selectedApp() : std::nullopt);
    });
    // Returns at once; the reply comes later, from the event loop.
    dialog->open();
}

} // namespace wf
