#include "inspect/widgets/PropertiesOverviewTab.h"

#include "diskspace/FolderSizeCache.h"
#include "inspect/OverviewValues.h"
#include "inspect/PropertiesFacts.h"
#include "inspect/widgets/LockedToggleRow.h"
#include "inspect/widgets/OpenWithMenu.h"
#include "inspect/widgets/PropertiesContent.h"
#include "inspect/widgets/PropertiesGroup.h"
#include "inspect/widgets/PropertiesRow.h"
#include "inspect/widgets/PropertiesWhereRow.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/icons/FolderStats.h"
#include "model/locations/RemoteUrl.h"
#include "platform/ByteCountFormatter.h"
#include "platform/ContentTypes.h"
#include "platform/DateFormats.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QLocale>
#include <QtWidgets/QBoxLayout>

namespace wf {

namespace {

const QString kDash = QStringLiteral("\u2014");

QString dateText(const QDateTime &date)
{
    return platform::dateTimeText(date);
}


} // namespace

PropertiesOverviewTab::Overview PropertiesOverviewTab::overviewFor(const FileItem &item)
{
    if (isInAppRemote(item.url))
        return Overview::remote;
    return item.isDirectory ? Overview::folder : Overview::file;
}

PropertiesOverviewTab::PropertiesOverviewTab(const FileItem &item, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_overview(overviewFor(item))
{
    setObjectName(QStringLiteral("propertiesOverviewTab"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    switch (m_overview) {
    case Overview::remote: buildRemote(); break;
    case Overview::folder: buildFolder(); break;
    case Overview::file: buildFile(); break;
    }
}

PropertiesOverviewTab::~PropertiesOverviewTab()
{
    // Closing the window during a long digest stops it at its next chunk.
    m_token.cancel();
}

QWidget *PropertiesOverviewTab::newGroup()
{
    auto *group = new PropertiesGroup(this);
    m_column->addWidget(group);
    return group;
}

PropertiesRow *PropertiesOverviewTab::addRow(QWidget *group, const QString &title, const QString &value)
{
    auto *row = new PropertiesRow(title, value);
    static_cast<PropertiesGroup *>(group)->addRow(row);
    m_rows.append(row);
    return row;
}

std::optional<QString> PropertiesOverviewTab::value(const QString &title) const
{
    for (const PropertiesRow *row : m_rows) {
        if (row->title() == title)
            return row->valueText();
    }
    return std::nullopt;
}

QString PropertiesOverviewTab::digestToolTip() const
{
    return m_digest ? m_digest->valueWidget()->toolTip() : QString();
}

void PropertiesOverviewTab::buildRemote()
{
    QWidget *facts = newGroup();
    if (!m_item.isDirectory && m_item.size)
        addRow(facts, tr("Size"), platform::formattedByteCount(*m_item.size));
    addRow(facts, tr("Kind"), PropertiesContent::kindLabel(m_item));
    if (m_item.modifiedDate)
        addRow(facts, tr("Modified"), dateText(*m_item.modifiedDate));
    const QString host = bracketedHost(m_item.url);
    if (!host.isEmpty())
        addRow(facts, tr("Server"), host);
    static_cast<PropertiesGroup *>(newGroup())->addRow(new PropertiesWhereRow(m_item.url));
}

void PropertiesOverviewTab::buildFolder()
{
    QWidget *facts = newGroup();
    const bool measurable = FolderSizeCache::canMeasure(m_item.url);
    PropertiesRow *size = addRow(facts, tr("Size"), measurable ? tr("Calculating…") : kDash);
    PropertiesRow *contains = addRow(facts, tr("Contains"), kDash);
    addRow(facts, tr("Kind"), tr("Folder"));
    if (m_item.createdDate)
        addRow(facts, tr("Created"), dateText(*m_item.createdDate));
    if (m_item.modifiedDate)
        addRow(facts, tr("Modified"), dateText(*m_item.modifiedDate));
    static_cast<PropertiesGroup *>(newGroup())->addRow(new PropertiesWhereRow(m_item.url));
    static_cast<PropertiesGroup *>(newGroup())->addRow(new LockedToggleRow(m_item.url));

    const QUrl url = m_item.url;
    const platform::CancelToken token = m_token;
    QPointer<PropertiesRow> containsRow(contains), sizeRow(size);
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [url] { return FolderStats::compute(url); }),
        this, [containsRow, token](const FolderStats &stats) {
            if (containsRow && !token.isCancelled())
                containsRow->setValueText(PropertiesFacts::itemCount(stats.itemCount, stats.hiddenCount));
        });
    if (measurable) {
        // Measured afresh each time the tab appears; the size cache is neither read nor filled.
        platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [url, token] { return FolderSizeCache::measureSize(url, token); }),
            this, [sizeRow, token](qint64 total) {
                if (sizeRow && !token.isCancelled())
                    sizeRow->setValueText(tr("%1 on disk").arg(platform::formattedByteCount(total)));
            });
    }
}

void PropertiesOverviewTab::buildFile()
{
    QWidget *facts = newGroup();
    const std::optional<QString> path = platform::localPath(m_item.url);
    const QString local = path.value_or(QString());
    const bool cloudOnly = PropertiesFacts::isCloudOnly(m_item);
    PropertiesRow *size = addRow(facts, tr("Size"), m_item.size ? platform::formattedByteCount(*m_item.size) : kDash);
    addRow(facts, tr("Kind"), PropertiesContent::kindLabel(m_item));
    if (m_item.createdDate)
        addRow(facts, tr("Created"), dateText(*m_item.createdDate));
    if (m_item.modifiedDate)
        addRow(facts, tr("Modified"), dateText(*m_item.modifiedDate));
    auto *places = static_cast<PropertiesGroup *>(newGroup());
    places->addRow(new PropertiesWhereRow(m_item.url));
    auto *openWith = new PropertiesRow(tr("Open with"), new OpenWithMenu(m_item.url));
    places->addRow(openWith);
    m_rows.append(openWith);
    static_cast<PropertiesGroup *>(newGroup())->addRow(new LockedToggleRow(m_item.url));
    m_digest = new PropertiesRow(QStringLiteral("SHA-256"), cloudOnly ? kDash : tr("Computing…"));
    static_cast<PropertiesGroup *>(newGroup())->addRow(m_digest);
    m_rows.append(m_digest);

    if (!path)
        return;
    const platform::CancelToken token = m_token;
    QPointer<PropertiesOverviewTab> self(this);
    QPointer<PropertiesRow> sizeRow(size);
    if (m_item.size) {
        platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [local] { return OverviewValues::allocatedSize(local); }),
            this, [sizeRow, token, bytes = *m_item.size](std::optional<qint64> allocated) {
                if (sizeRow && !token.isCancelled())
                    sizeRow->setValueText(OverviewValues::sizeText(bytes, allocated));
            });
    }
    if (cloudOnly)
        return; // a cloud-only file's contents are never read
    // Dimensions and Lines go right after Kind (row 1), Dimensions first, whichever comes first.
    const auto insertAfterKind = [this, facts](const QString &title, const QString &value) {
        auto *row = new PropertiesRow(title, value);
        const bool afterDimensions = title != tr("Dimensions") && this->value(tr("Dimensions")).has_value();
        static_cast<PropertiesGroup *>(facts)->insertRow(afterDimensions ? 3 : 2, row);
        m_rows.append(row);
    };
    const QString type = m_item.utType ? *m_item.utType : QString();
    if (platform::ContentTypes::isImage(type)) {
        platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [url = m_item.url] { return PropertiesFacts::pixelSize(url); }),
            this, [self, token, insertAfterKind](const std::optional<QSizeF> &size) {
                if (self && !token.isCancelled() && size)
                    insertAfterKind(tr("Dimensions"), PropertiesFacts::pixelSizeText(size->width(), size->height()));
            });
    }
    if (platform::ContentTypes::isText(type) || platform::ContentTypes::isSourceCode(type)) {
        platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [local, token] { return OverviewValues::countLines(local, token); }),
            this, [self, token, insertAfterKind](std::optional<qint64> lines) {
                if (self && !token.isCancelled() && lines)
                    insertAfterKind(tr("Lines"), QLocale().toString(*lines));
            });
    }
    QPointer<PropertiesRow> digestRow(m_digest);
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [local, token] { return OverviewValues::sha256(local, token); }),
        this, [digestRow, token](const std::optional<QString> &digest) {
            if (!digestRow || token.isCancelled())
                return;
            // An unreadable file shows "—", never "Computing…" for ever.
            digestRow->setValueText(digest ? OverviewValues::digestText(*digest) : kDash);
            digestRow->setValueToolTip(digest.value_or(QString()));
        });
}

} // namespace wf
