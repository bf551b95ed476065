/*
 * Builds the folder rules page: a card of folder rows, a footer and a switch for tidying in the
 * background. FolderRulesService supplies the rules; when it reports a change, reloadFolders drops
 * the old rows and builds new ones from what BehaviorFolders makes of them. A row's button sends
 * the folder's path to showRules, which opens the sheet for that folder. A row shows a cached icon
 * if there is one, else a generic icon until a worker has read the folder's own. The text under
 * the background switch follows the registration status, read again when the switch changes or the
 * page is shown.
 */
#include "settings/widgets/BehaviorSettings.h"

#include "model/icons/FileIcons.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"
#include "rules/BackgroundTidy.h"
#include "rules/FolderRulesService.h"
#include "settings/widgets/FolderRulesSettingsSheet.h"
#include "settings/widgets/SettingsBinding.h"
#include "settings/widgets/SettingsGroup.h"
#include "settings/widgets/SettingsGroupLabel.h"
#include "settings/widgets/SettingsPageHeader.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsStyle.h"
#include "settings/widgets/SettingsToggle.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/MiddleElidedLabel.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr int kDividerInset = 54;

/// The card of the folder rows, drawn as a settings group's.
class FolderCard : public QWidget
{
public:
    // The card colour is looked up at each paint and not stored, so a repaint is enough to pick up
    // a new theme.
    explicit FolderCard(QWidget *parent) : QWidget(parent) { followTheme(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(SettingsStyle::cardColor(this));
        painter.drawRoundedRect(QRectF(rect()), SettingsStyle::kCardRadius, SettingsStyle::kCardRadius);
    }
};

// Reduces each rule to its path, id and enabled state for BehaviorFolders. Disabled rules are
// passed on too, not dropped here.
QList<BehaviorFolders::RuleFacts> ruleFacts(const QList<FolderRule> &rules)
{
    QList<BehaviorFolders::RuleFacts> facts;
    facts.reserve(rules.size());
    for (const FolderRule &rule : rules)
        facts.append({rule.folderPath, rule.id, rule.enabled});
    return facts;
}

} // namespace

BehaviorFolderRow::BehaviorFolderRow(const BehaviorFolders::Folder &folder, bool isFirst, QWidget *parent)
    : QWidget(parent)
    , m_folder(folder)
    , m_isFirst(isFirst)
    , m_icon(new QLabel(this))
    , m_name(new QLabel(BehaviorFolders::name(folder), this))
    , m_detail(new MiddleElidedLabel(this))
    , m_rules(new GlassPillButton(tr("Rules…"), GlassPillButton::Options{.size = GlassPillButton::ControlSize::small}, this))
{
    setObjectName(QStringLiteral("behavior.folder"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    m_icon->setFixedSize(kIconSide, kIconSide);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_name->setFont(controlFont(13, QFont::DemiBold));
    // A folder name may contain characters that look like markup, which a label would otherwise
    // try to render.
    m_name->setTextFormat(Qt::PlainText);
    // A folder that was not found keeps its row but is toned down, the name here and the icon in
    // showIcon.
    if (!folder.found)
        SettingsStyle::makeSecondary(m_name);
    texts->addWidget(m_name);
    m_detail->setFont(controlFont(11.5));
    m_detail->setFullText(BehaviorFolders::detail(folder, platform::homeFolderPath()));
    SettingsStyle::makeSecondary(m_detail);
    texts->addWidget(m_detail);
    layout->addLayout(texts, 1);
    layout->addSpacing(0); // with the layout's spacing: at least 12 px before the button

    m_rules->setObjectName(QStringLiteral("behavior.folder.rules"));
    //: Folder Rules settings: how screen readers name a folder's "Rules…" button; %1 is the folder
    m_rules->setAccessibleName(tr("Rules of %1").arg(m_name->text()));
    // Reads the text back from m_detail, so it must come after setFullText above.
    m_rules->setAccessibleDescription(detail());
    connect(m_rules, &QAbstractButton::clicked, this, [this] { Q_EMIT rulesRequested(m_folder.path); });
    layout->addWidget(m_rules, 0, Qt::AlignVCenter);

    // The theme's folder icon at once; the folder's own once it is read off the GUI thread, since
    // the folder may sit on a slow or network disk.
    const QUrl url = platform::fileUrl(folder.path);
    // A cached icon ends the constructor here, and so does a missing folder a little further on.
    // Set-up that every row needs has to stand above this point.
    if (std::optional<IconImage> cached = FileIcons::cachedIcon(url)) {
        m_ownIcon = true;
        showIcon(cached->toIcon());
        return;
    }
    showIcon(FileIcons::icon(std::nullopt, true).toIcon());
    if (!folder.found)
        return; // nothing there to read: the theme's folder, dimmed
    // The worker gets a copy of the URL and nothing of the row, because reloadFolders may delete
    // the row while the icon is still being read.
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(),
                                                      [url] { return FileIcons::makeIcon(url, false, std::nullopt); }),
                           this, [this, url](const FileIcons::MadeIcon &made) {
                               // Stored under the URL so that a row rebuilt for the same folder
                               // can start with it. A result not marked cacheable is still shown,
                               // but only in this row.
                               if (made.cacheable)
                                   FileIcons::storeIcon(made.icon, url);
                               m_ownIcon = true;
                               showIcon(made.icon.toIcon());
                           });
}

QString BehaviorFolderRow::name() const
{
    return m_name->text();
}

QString BehaviorFolderRow::detail() const
{
    return m_detail->fullText();
}

void BehaviorFolderRow::showIcon(const QIcon &icon)
{
    // The pixmap is made in device pixels: at a scale of 2 it has twice kIconSide pixels along
    // each side. With the ratio set before the painter opens, the drawing below can still use
    // plain kIconSide coordinates.
    const qreal scale = devicePixelRatioF();
    QPixmap drawn(QSize(kIconSide, kIconSide) * scale);
    drawn.setDevicePixelRatio(scale);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_folder.found ? 1.0 : 0.5);
    icon.paint(&painter, QRect(0, 0, kIconSide, kIconSide));
    // The painter has to let go of the pixmap before the label takes it.
    painter.end();
    m_icon->setPixmap(drawn);
}

void BehaviorFolderRow::paintEvent(QPaintEvent *)
{
    // The line belongs to the row below it, so the first row draws none.
    if (m_isFirst)
        return;
    QPainter painter(this);
    painter.fillRect(QRectF(kDividerInset, 0, width() - kDividerInset, 1), SettingsStyle::dividerColor(this));
}

BehaviorSettings::BehaviorSettings(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settings.page.behavior"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(24);
    layout->addWidget(new SettingsPageHeader(tr("Folder Rules"), tr("Folders that keep themselves tidy."), this));

    // Folder rules: one row per folder, then the footer.
    auto *rules = new QVBoxLayout;
    rules->setSpacing(0);
    rules->addWidget(new SettingsGroupLabel(tr("Folder rules"), std::nullopt, this));
    m_folders = new FolderCard(this);
    m_folderColumn = new QVBoxLayout(m_folders);
    m_folderColumn->setContentsMargins(0, 0, 0, 0);
    m_folderColumn->setSpacing(0);
    rules->addWidget(m_folders);
    m_footer = new QLabel(tr("Rules follow their folder when you rename or move it. They never run on servers, network or "
                             "cloud folders, Recents, the Trash, tags or pinned items, nor while a transfer is landing in the folder."),
                          this);
    m_footer->setObjectName(QStringLiteral("behavior.footer"));
    m_footer->setFont(controlFont(11.5));
    m_footer->setWordWrap(true);
    SettingsStyle::makeSecondary(m_footer);
    m_footer->setContentsMargins(8, 10, 8, 0);
    rules->addWidget(m_footer);
    layout->addLayout(rules);

    // With Wrenfold closed: the background switch.
    m_background = new SettingsToggle(this);
    m_background->setObjectName(QStringLiteral("settings.tidyInBackground"));
    // The new state is handed to BackgroundTidy before the text is refreshed, since the text
    // depends on the registration status that follows from it.
    SettingsBinding::bindSwitch(m_background, QLatin1String(BackgroundTidy::kEnabledKey), true, [this] {
        BackgroundTidy::setEnabled(m_background->isChecked());
        refreshBackgroundState();
    });
    // The subtitle is left blank here; refreshBackgroundState fills it at the end of the
    // constructor.
    m_backgroundRow = new SettingsRow(tr("Keep folders tidy in the background"), QString(), true, std::nullopt, m_background, this);
    auto *closed = new QVBoxLayout;
    closed->setSpacing(0);
    closed->addWidget(new SettingsGroupLabel(tr("With Wrenfold closed"), std::nullopt, this));
    closed->addWidget(new SettingsGroup({m_backgroundRow}, this));
    layout->addLayout(closed);
    layout->addStretch(1);

    // Later changes arrive through the signal, and the direct call below draws the first rows.
    // Both need m_folders and its column to exist.
    connect(&FolderRulesService::shared(), &FolderRulesService::rulesChanged, this, &BehaviorSettings::reloadFolders);
    reloadFolders();
    refreshBackgroundState();
}

QList<BehaviorFolderRow *> BehaviorSettings::folderRows() const
{
    // Rows are created as children of m_folders, so no separate list has to be kept. While the
    // card shows the row for no rules the result is empty, as that one is a SettingsRow.
    return m_folders->findChildren<BehaviorFolderRow *>(Qt::FindDirectChildrenOnly);
}

void BehaviorSettings::reloadFolders()
{
    // Rows of the last drawing go at once; a click on one may be what changed the rules.
    for (QWidget *old : m_folders->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The loop runs over a list collected beforehand, so taking children away does not disturb
        // it. The row for no rules is a child like the others and goes the same way.
        m_folderColumn->removeWidget(old);
        old->hide();
        // folderRows() goes by the children of m_folders, so an old row must leave now and not
        // when the event loop deletes it.
        old->setParent(nullptr);
        old->deleteLater();
    }
    // The row it pointed to may just have been scheduled for deletion.
    m_empty = nullptr;
    const FolderRulesService &service = FolderRulesService::shared();
    const QList<BehaviorFolders::Folder> folders = BehaviorFolders::folders(ruleFacts(service.rules()), service.resolvedPaths());
    if (folders.isEmpty()) {
        m_empty = new SettingsRow(tr("No folder rules yet"),
                                  tr("Right-click inside a folder, choose Organize This Folder, and open Rules."), true, std::nullopt,
                                  nullptr, m_folders);
        m_folderColumn->addWidget(m_empty);
        return;
    }
    for (qsizetype i = 0; i < folders.size(); ++i) {
        // Only index 0 is told that it is first and so goes without a divider; rebuilding all rows
        // keeps that right when the first folder disappears.
        auto *row = new BehaviorFolderRow(folders[i], i == 0, m_folders);
        connect(row, &BehaviorFolderRow::rulesRequested, this, &BehaviorSettings::showRules);
        m_folderColumn->addWidget(row);
    }
}

void BehaviorSettings::refreshBackgroundState()
{
    // Only a pending approval gets its own text; every other status, including switched off in the
    // app, shows the general one.
    if (BackgroundTidy::registrationStatus() == BackgroundTidy::RegistrationStatus::requiresApproval)
        m_backgroundRow->setSubtitle(tr("Switched off in your desktop's startup programs."));
    else
        m_backgroundRow->setSubtitle(tr("Your rules keep working while Wrenfold is closed, and a notification says what they did."));
}

void BehaviorSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The desktop's startup programs can be changed while this page is hidden, so the status is
    // read again whenever it is shown.
    refreshBackgroundState();
}

FolderRulesSettingsSheet *BehaviorSettings::rulesSheet() const
{
    return m_sheet;
}

void BehaviorSettings::showRules(const QString &path)
{
    // One sheet at a time: while m_sheet is set, a further request is dropped, even for another
    // folder.
    if (m_sheet)
        return;
    m_sheet = new FolderRulesSettingsSheet(platform::fileUrl(path), window());
    // The sheet is deleted when it closes, so nothing here has to delete it.
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
}

} // namespace wf
