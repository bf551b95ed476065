#include "settings/widgets/FolderRulesSettingsSheet.h"

#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "rules/widgets/RulesSheetHeader.h"
#include "ui/widgets/GlassPillButton.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

FolderRulesSettingsSheet::FolderRulesSettingsSheet(const QUrl &folder, QWidget *parent)
    //: Title of the sheet of one folder's rules, read by screen readers; %1 is the folder's name
    : WindowSheet(tr("Rules of %1").arg(platform::lastPathComponent(folder.path())), OwnChrome{}, parent)
    , m_folder(folder)
{
    setObjectName(QStringLiteral("behavior.rulesSheet"));
    fillWithWindowStyle();

    const QString name = platform::lastPathComponent(folder.path());
    m_header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(m_header);
    headerLayout->setContentsMargins(16, 16, 16, 16);
    headerLayout->addWidget(new RulesSheetHeader(
        tr("Rules of %1").arg(name),
        tr("Rules run automatically whenever this folder changes, with a preview before anything moves."), m_header));
    content()->addWidget(m_header);

    m_listHolder = new QVBoxLayout;
    m_list = new FolderRulesList(folder, nullptr, std::nullopt, this);
    m_listHolder->addWidget(m_list, 1);
    content()->addLayout(m_listHolder, 1);
    connect(m_list, &FolderRulesList::routeChanged, this, &FolderRulesSettingsSheet::fitRoute);

    m_bottom = new QWidget(this);
    auto *bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(16, 16, 16, 16);
    bottom->addStretch(1);
    m_done = new GlassPillButton(tr("Done"), GlassPillButton::Options{.prominent = true}, m_bottom);
    m_done->setObjectName(QStringLiteral("behavior.rulesSheet.done"));
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    bottom->addWidget(m_done);
    content()->addWidget(m_bottom);

    fitRoute();
    resize(kListWidth, kListHeight);
    // Done holds the focus at first, so that Return closes the sheet; a rule row reached with
    // Tab keeps Return for opening its rule.
    m_done->setFocus(Qt::OtherFocusReason);
}

const std::optional<FolderRulesSettingsSheet::Route> &FolderRulesSettingsSheet::route() const
{
    return m_list->route();
}

void FolderRulesSettingsSheet::fitRoute()
{
    const bool page = m_list->route().has_value();
    m_header->setVisible(!page);
    m_bottom->setVisible(!page);
    m_listHolder->setContentsMargins(page ? QMargins() : QMargins(16, 12, 16, 12));
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);
    if (page) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        resize(kPageWidth, height());
    } else {
        setFixedHeight(kListHeight);
        resize(kListWidth, kListHeight);
        // Back from a page that held the focus: Done takes it, so that Return still closes.
        QWidget *focused = focusWidget();
        if (m_done && (!focused || !focused->isVisibleTo(this)))
            m_done->setFocus(Qt::OtherFocusReason);
    }
    updateGeometry();
}

QSize FolderRulesSettingsSheet::sizeHint() const
{
    const QSize hint = WindowSheet::sizeHint();
    return m_list->route() ? QSize(kPageWidth, hint.height()) : QSize(kListWidth, kListHeight);
}

void FolderRulesSettingsSheet::keyPressEvent(QKeyEvent *event)
{
    // Return is Done's wherever the focus is, while the list shows; a page keeps its own keys.
    const bool confirm = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (confirm && event->modifiers() == Qt::NoModifier && !m_list->route()) {
        accept();
        return;
    }
    WindowSheet::keyPressEvent(event);
}

} // namespace wf
