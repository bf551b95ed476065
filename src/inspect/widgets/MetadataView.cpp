#include "inspect/widgets/MetadataView.h"

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "inspect/PreviewReader.h"
#include "model/MountTable.h"
#include "model/locations/LocationNames.h"
#include "platform/ByteCountFormatter.h"
#include "platform/CountedText.h"
#include "platform/DateFormats.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/MiddleElidedLabel.h"
#include "views/ListCellValues.h"

#include <QtCore/QLocale>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>


namespace wf {

namespace {

std::function<int(const QString &)> &folderCounter()
{
    static std::function<int(const QString &)> counter;
    return counter;
}

int countEntries(const QString &path)
{
    return folderCounter() ? folderCounter()(path) : PreviewReader::visibleChildCount(path);
}

/// A full date as the list and Get Info write it: "Jan 5, 2025 3:42 PM" in US English.
QString dateText(const QDateTime &date)
{
    return platform::dateTimeText(date);
}

QColor secondary()
{
    return ControlColors::secondary();
}

} // namespace

void MetadataView::setFolderCounterForTesting(std::function<int(const QString &)> counter)
{
    folderCounter() = std::move(counter);
}

MetadataView::MetadataView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("metadataView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 6, 0, 6);
    auto *title = new QLabel(tr("Information"), header);
    title->setFont(controlFont(12.5, QFont::DemiBold));
    m_toggle = new QLabel(header);
    m_toggle->setObjectName(QStringLiteral("metadataShowMore"));
    m_toggle->setFont(controlFont(11));
    m_toggle->setCursor(Qt::PointingHandCursor);
    QPalette accent = m_toggle->palette();
    accent.setColor(QPalette::WindowText, ControlColors::accent());
    m_toggle->setPalette(accent);
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    headerRow->addWidget(m_toggle);
    column->addWidget(header);
    auto *headerLine = new Divider(Qt::Horizontal, this);
    headerLine->setOpacity(0.6);
    column->addWidget(headerLine);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    column->addStretch(1);
    connect(&ActivityLog::shared(), &ActivityLog::revisionChanged, this, &MetadataView::loadLastChange);
    // The toggle is a label that takes clicks (the plain button of the design).
    struct ClickFilter : QObject {
        MetadataView *view;
        explicit ClickFilter(MetadataView *v) : QObject(v), view(v) { }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonRelease)
                view->setShowMore(!view->showsMore());
            return false;
        }
    };
    m_toggle->installEventFilter(new ClickFilter(this));
    rebuild();
}

MetadataView::~MetadataView()
{
    m_token.cancel();
}

void MetadataView::setShowMore(bool showMore)
{
    m_showMore = showMore;
    rebuild();
}

void MetadataView::setItem(const FileItem &item)
{
    const bool sameURL = m_item && m_item->url == item.url;
    m_item = item;
    if (!sameURL) {
        m_token.cancel();
        m_token = platform::CancelToken();
        m_folderCount.reset();
        m_image.reset();
        m_video.reset();
        m_lastChange.reset();
        loadAll();
    }
    rebuild();
}

void MetadataView::loadAll()
{
    if (!m_item)
        return;
    const FileItem item = *m_item;
    const platform::CancelToken token = m_token;
    QPointer<MetadataView> self(this);
    if (item.isDirectory) {
        if (const std::optional<QString> path = platform::localPath(item.url)) {
            platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [path = *path] { return countEntries(path); }),
                this, [self, token](int count) {
                    if (self && !token.isCancelled()) {
                        self->m_folderCount = count;
                        self->rebuild();
                    }
                });
        }
    }
    platform::whenFinished(ImageMetadata::load(item), this, [self, token](const std::optional<ImageMetadata> &facts) {
        if (self && !token.isCancelled()) {
            self->m_image = facts;
            self->rebuild();
        }
    });
    platform::whenFinished(VideoMetadata::load(item, token), this, [self, token](const std::optional<VideoMetadata> &facts) {
        if (self && !token.isCancelled()) {
            self->m_video = facts;
            self->rebuild();
        }
    });
    loadLastChange();
}

void MetadataView::loadLastChange()
{
    // The history's revision rises when an action is recorded, before its row is written:
    // the file's steps are read once the writer has caught up.
    platform::whenFinished(ActivityLog::shared().store().writesDrained(), this, [this] { readLastChange(); });
}

void MetadataView::readLastChange()
{
    std::optional<ActivityFileEvent> found;
    if (m_item && !m_item->mail && m_item->url.isLocalFile()) {
        const QList<ActivityFileEvent> events = ActivityLog::shared().fileEvents(m_item->url, 1);
        if (!events.isEmpty())
            found = events.first();
    }
    if (found == m_lastChange)
        return;
    m_lastChange = found;
    rebuild();
}

QString MetadataView::kindText(const FileItem &item)
{
    if (item.isDirectory)
        return tr("Folder");
    if (item.utType) {
        const QString text = wf::kindText(*item.utType);
        if (!text.isEmpty())
            return text;
    }
    return unknownKindText();
}

QString MetadataView::whereText(const QUrl &url)
{
    const QString path = platform::localPath(url).value_or(url.path());
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString parent = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    // A share's GVfs folder is no place of the person's: the path starts at the share's name.
    const QString named = withShareNames(parent, MountTable::shared().entries());
    return platform::displayText(named == parent ? abbreviatingWithTilde(parent) : named);
}

void MetadataView::rebuild()
{
    m_toggle->setText(m_showMore ? tr("Show Less") : tr("Show More"));
    while (QLayoutItem *old = m_rows->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    m_shown.clear();
    if (!m_item)
        return;
    const FileItem &item = *m_item;
    const QLocale locale;
    QList<std::pair<QString, QString>> rows;
    const auto add = [&](const QString &label, const QString &value) { rows.append({label, value}); };
    if (item.mail) {
        const MailAttachmentInfo &mail = *item.mail;
        add(tr("From"), mail.senderName == mail.senderAddress ? mail.senderAddress : mail.senderName + u'\n' + mail.senderAddress);
        add(tr("Subject"), mail.subject.isEmpty() ? QStringLiteral("\u2014") : mail.subject);
        add(tr("Received"), dateText(mail.received));
        add(tr("Account"), mail.accountEmail ? mail.accountName + QStringLiteral(" \u00B7 ") + *mail.accountEmail : mail.accountName);
        add(tr("Mailbox"), mail.mailbox);
        if (mail.timesReceived >= 2)
            add(tr("Sent in"), platform::countedText("MetadataView", "%n emails", "1 email", mail.timesReceived));
    }
    add(tr("Kind"), kindText(item));
    if (item.isDirectory) {
        add(tr("Contains"), m_folderCount ? platform::countedText("MetadataView", "%n items", "1 item", *m_folderCount) : QStringLiteral("\u2014"));
    } else {
        add(tr("Size"), item.size ? platform::formattedByteCount(*item.size) : QStringLiteral("\u2014"));
    }
    if (!item.mail && item.modifiedDate)
        add(tr("Modified"), dateText(*item.modifiedDate));
    if (m_showMore) {
        if (item.createdDate)
            add(tr("Created"), dateText(*item.createdDate));
        if (item.lastOpenedDate)
            add(tr("Last opened"), dateText(*item.lastOpenedDate));
        if (m_image) {
            const ImageMetadata &photo = *m_image;
            const QSize shown = photo.shownSize();
            add(tr("Dimensions"), QStringLiteral("%1\u00D7%2").arg(shown.width()).arg(shown.height()));
            if (photo.camera)
                add(tr("Camera"), *photo.camera);
            if (photo.lens)
                add(tr("Lens"), *photo.lens);
            if (photo.captureDate)
                add(tr("Captured"), dateText(*photo.captureDate));
            if (photo.iso)
                add(tr("ISO"), QStringLiteral("ISO %1").arg(*photo.iso));
            if (photo.focalLength)
                if (const auto text = ImageMetadata::numberText(*photo.focalLength))
                    add(tr("Focal length"), *text + QStringLiteral(" mm"));
            if (photo.aperture)
                if (const auto text = ImageMetadata::numberText(*photo.aperture))
                    add(tr("Aperture"), QStringLiteral("\u0192/") + *text);
            if (const auto text = photo.shutterText())
                add(tr("Shutter"), *text);
            if (photo.colorSpace)
                add(tr("Color space"), *photo.colorSpace);
            if (photo.colorProfile)
                add(tr("Color profile"), *photo.colorProfile);
        }
        if (m_video) {
            const VideoMetadata &movie = *m_video;
            add(tr("Resolution"), QStringLiteral("%1\u00D7%2").arg(movie.width).arg(movie.height));
            if (const auto text = VideoMetadata::durationText(movie.duration))
                add(tr("Duration"), *text);
            if (movie.codec)
                add(tr("Codec"), *movie.codec);
            if (const auto text = VideoMetadata::frameRateText(movie.frameRate))
                add(tr("Frame rate"), *text);
        }
    }
    if (m_lastChange)
        add(tr("Last change"), m_lastChange->title);
    if (!item.mail)
        add(tr("Where"), whereText(item.url));

    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto *row = new QWidget(this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 5, 0, 5);
        auto *label = new QLabel(rows[i].first, row);
        label->setObjectName(QStringLiteral("metadataLabel"));
        label->setFont(controlFont(11));
        label->setFixedWidth(80);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondary());
        label->setPalette(palette);
        const bool isWhere = !item.mail && i == rows.size() - 1;
        // A long path is one word that would hold the panel wide: Where is cut in its middle,
        // where the folders between its ends are the least missed.
        QLabel *value = nullptr;
        if (isWhere) {
            auto *where = new MiddleElidedLabel(row);
            where->setFullText(rows[i].second);
            where->setToolTip(rows[i].second);
            value = where;
        } else {
            value = new QLabel(rows[i].second, row);
            value->setWordWrap(true);
        }
        value->setObjectName(QStringLiteral("metadataValue"));
        value->setFont(controlFont(11, QFont::Medium));
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(label, 0, Qt::AlignTop);
        line->addWidget(value, 1);
        m_rows->addWidget(row);
        if (!isWhere) {
            auto *divider = new Divider(Qt::Horizontal, this);
            divider->setOpacity(0.4);
            m_rows->addWidget(divider);
        }
    }
    m_shown = rows;
}

QList<std::pair<QString, QString>> MetadataView::rows() const
{
    return m_shown;
}

std::optional<QString> MetadataView::value(const QString &label) const
{
    for (const auto &[name, text] : m_shown) {
        if (name == label)
            return text;
    }
    return std::nullopt;
}

} // namespace wf
