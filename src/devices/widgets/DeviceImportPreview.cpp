#include "devices/widgets/DeviceImportPreview.h"

#include "devices/DeviceImportChoice.h"
#include "operations/DeviceImportRun.h"
#include "model/icons/FileIcons.h"
#include "model/locations/LocationNames.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/ByteCountFormatter.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/IslandPromptCard.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

QString text(const char *source, const char *comment = nullptr, int n = -1)
{
    return QCoreApplication::translate("DeviceImportPreview", source, comment, n);
}

/// One line of text cut in the middle to fit, with the whole text as its tooltip.
class MiddleElidedLine : public QWidget
{
public:
    MiddleElidedLine(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
    {
        setFont(controlFont(11));
        setToolTip(text);
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumHeight(fontMetrics().height());
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()}; }
    QString shownText() const { return fontMetrics().elidedText(m_text, Qt::ElideMiddle, width()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(ControlColors::secondary());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }

private:
    QString m_text;
};

QLabel *symbolLabel(const QString &symbol, int points, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, points, color, parent->devicePixelRatioF(), true));
    label->setAccessibleName(QString());
    return label;
}

IslandPromptRow *makeRow(const QIcon &icon, const QString &title, const std::optional<QString> &detail, QWidget *parent)
{
    auto *row = new IslandPromptRow(icon, title, detail, parent);
    row->setObjectName(QStringLiteral("DeviceImportPreviewRow"));
    row->setAccessibleName(detail ? title + QStringLiteral(", ") + *detail : title);
    return row;
}

QString photosText(qint64 count)
{
    return platform::countedText("DeviceImportPreview", "%n photos", "1 photo", count);
}

} // namespace

DeviceImportPreview::DeviceImportPreview(DeviceImportChoice *choice, int shown, QWidget *parent)
    : QWidget(parent), m_choice(choice), m_shown(std::max(0, shown))
{
    setObjectName(QStringLiteral("deviceImport.preview"));
    setAccessibleName(text("Import preview"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);

    auto *destination = new QHBoxLayout;
    destination->setSpacing(6);
    destination->addWidget(symbolLabel(QStringLiteral("folder"), 10, ControlColors::secondary(), this), 0, Qt::AlignVCenter);
    const QString path = choice ? platform::localPathOrEmpty(choice->destination()) : QString();
    auto *line = new MiddleElidedLine(abbreviatingWithTilde(path), this);
    line->setObjectName(QStringLiteral("deviceImport.destination"));
    line->setToolTip(path);
    destination->addWidget(line, 1, Qt::AlignVCenter);
    m_layout->addLayout(destination);
    m_layout->addStretch(1);

    if (choice) {
        connect(choice, &DeviceImportChoice::previewChanged, this, &DeviceImportPreview::rebuild);
        connect(choice, &DeviceImportChoice::findingPlacesChanged, this, [this] {
            rebuild();
            // A short fade marks the change from looking up to the folders found.
            auto *fade = new QGraphicsOpacityEffect(m_body);
            m_body->setGraphicsEffect(fade);
            auto *animation = new QPropertyAnimation(fade, "opacity", m_body);
            animation->setDuration(200);
            animation->setStartValue(0.0);
            animation->setEndValue(1.0);
            // Queued: the effect goes once the animation has finished telling.
            connect(animation, &QPropertyAnimation::finished, m_body,
                    [body = m_body] { body->setGraphicsEffect(nullptr); }, Qt::QueuedConnection);
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }
    rebuild();
}

void DeviceImportPreview::rebuild()
{
    if (m_body) {
        m_layout->removeWidget(m_body);
        delete m_body;
    }
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("deviceImport.previewBody"));
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    m_layout->insertWidget(1, m_body);
    // A widget added to a shown one stays hidden until told.
    m_body->show();
    if (!m_choice)
        return;
    const DeviceImportChoice &choice = *m_choice;
    const DeviceImport::Grouping grouping = choice.grouping();

    auto *list = new QVBoxLayout;
    list->setSpacing(6);
    if (grouping == DeviceImport::Grouping::none) {
        const QList<FileItem> &items = choice.newItems();
        for (qsizetype i = 0; i < items.size() && i < m_shown; ++i) {
            const FileItem &item = items[i];
            const std::optional<QString> size = item.size ? std::optional<QString>(platform::formattedByteCount(*item.size))
                                                          : std::nullopt;
            list->addWidget(makeRow(FileIcons::icon(item).toIcon(), item.name, size, m_body));
        }
        if (items.size() > m_shown)
            list->addWidget(new IslandPromptNote(
                platform::countedText("DeviceImportPreview", "and %n more", "and 1 more", items.size() - m_shown), m_body));
        body->addLayout(list);
        return;
    }

    auto *caption = new LineLimitedLabel(DeviceImport::previewCaption(grouping), 0, [] { return ControlColors::secondary(); },
                                         m_body);
    caption->setObjectName(QStringLiteral("deviceImport.caption"));
    caption->setFont(controlFont(11));
    caption->setAccessibleName(caption->text());
    body->addWidget(caption);

    if (choice.isFindingPlaces()) {
        auto *finding = new QWidget(m_body);
        finding->setObjectName(QStringLiteral("deviceImport.findingPlaces"));
        finding->setFixedHeight(18);
        auto *row = new QHBoxLayout(finding);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *spinner = new SmallSpinner(finding);
        spinner->setAccessibleName(text("Busy", "Import New preview: the spinner while places are looked up"));
        row->addWidget(spinner);
        auto *label = new QLabel(text("Finding places…", "Import New preview: place names are being looked up"), finding);
        label->setFont(controlFont(12));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ControlColors::secondary());
        label->setPalette(palette);
        row->addWidget(label, 1);
        finding->setAccessibleName(label->text());
        body->addWidget(finding);
        return;
    }

    const QIcon folderIcon = ThemeService::tintedFolderIcon().toIcon();
    const QString noLocation = DeviceImport::noLocationName();
    const bool byPlace = grouping == DeviceImport::Grouping::place;
    std::optional<DeviceImport::FolderCount> noLocationRow;
    QList<DeviceImport::FolderCount> rows;
    for (const DeviceImport::FolderCount &row : choice.preview().folders) {
        if (byPlace && row.name == noLocation)
            noLocationRow = row;
        else
            rows.append(row);
    }
    for (qsizetype i = 0; i < rows.size() && i < m_shown; ++i)
        list->addWidget(makeRow(folderIcon, rows[i].name, photosText(rows[i].count), m_body));
    if (rows.size() > m_shown)
        list->addWidget(new IslandPromptNote(
            platform::countedText("DeviceImportPreview", "and %n more folders", "and 1 more folder", rows.size() - m_shown), m_body));
    if (noLocationRow) {
        list->addSpacing(6);
        list->addWidget(makeRow(folderIcon, noLocationRow->name, photosText(noLocationRow->count), m_body));
    }
    if (const int loose = choice.preview().withoutFolder; loose > 0) {
        list->addSpacing(6);
        const QString path = platform::localPathOrEmpty(choice.destination());
        const QString name = path.section(u'/', -1, -1, QString::SectionSkipEmpty);
        list->addWidget(makeRow(folderIcon, name.isEmpty() ? path : name,
                                platform::countedText("DeviceImportPreview", "%n without a date", "1 without a date", loose),
                                m_body));
    }
    body->addLayout(list);
}

DeviceImportPlaceConsent::DeviceImportPlaceConsent(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("deviceImport.placeConsent"));
    setAccessibleName(QStringLiteral("deviceImport.placeConsent"));
    setAccessibleDescription(text());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto *symbol = symbolLabel(QStringLiteral("location.fill"), 12, ControlColors::accent(), this);
    symbol->setContentsMargins(0, 1, 0, 0);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto *label = new LineLimitedLabel(text(), 0, [] { return ControlColors::primary(); }, this);
    label->setObjectName(QStringLiteral("deviceImport.placeConsentText"));
    label->setFont(controlFont(12));
    label->setAccessibleName(text());
    row->addWidget(label, 1);
}

void DeviceImportPreview::install()
{
    DeviceImport::AccessoryViews views;
    views.preview = [](DeviceImportChoice *choice, int rows) -> QObject * { return new DeviceImportPreview(choice, rows); };
    views.placeConsent = []() -> QObject * { return new DeviceImportPlaceConsent; };
    DeviceImport::setAccessoryViews(std::move(views));
}

QString DeviceImportPlaceConsent::text()
{
    return DeviceImport::placeConsentText();
}

void DeviceImportPlaceConsent::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = ControlColors::accent();
    fill.setAlphaF(0.12f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, fill);
}

} // namespace wf
