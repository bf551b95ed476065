#include "remote/widgets/ServerImportSheet.h"

#include "platform/SafeNames.h"
#include "remote/ServersSettingsRules.h"
#include "remote/widgets/ServerBadge.h"
#include "remote/widgets/ServerRow.h"
#include "remote/widgets/ServerSheetLabels.h"
#include "settings/widgets/SettingsGroup.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace wf {

namespace {

QFont nameFont() { return controlFont(13, QFont::DemiBold); }
QFont lineFont() { return controlFont(12); }
constexpr int kLineGap = 3;
constexpr int kMinSourceGap = 12;

QLabel *plainLabel(const QString &text, qreal pixels, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(controlFont(pixels, weight));
    label->setText(text);
    return label;
}

} // namespace

// ---- A row ------------------------------------------------------------------------------------

ServerImportRow::ServerImportRow(const ServerImport::Candidate &candidate, QWidget *parent)
    : QWidget(parent)
    , m_candidate(candidate)
    , m_name(platform::displaySafeText(candidate.site.connection.displayName()))
    , m_address(platform::displaySafeText(candidate.site.connection.addressLine()))
    , m_source(ServersSettingsRules::sourceLabel(candidate.source))
    , m_box(new QCheckBox(this))
{
    setObjectName(QStringLiteral("serverImport.row"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_name);
    setAccessibleDescription(m_address + QStringLiteral(", ") + m_source);
    m_box->setObjectName(QStringLiteral("serverImport.box"));
    m_box->setChecked(true);
    //: Import sheet: the box that chooses one server; the placeholder is its name
    m_box->setAccessibleName(tr("Import %1").arg(m_name));
    m_box->setAccessibleDescription(m_address);
    followTheme(this);
}

QSize ServerImportRow::sizeHint() const
{
    const int text = QFontMetrics(nameFont()).height() + kLineGap + QFontMetrics(lineFont()).height();
    return {ServerImportSheet::kWidth - 40, std::max({ProtocolBadge::kSide, text, m_box->sizeHint().height()}) + 2 * kPaddingY};
}

void ServerImportRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize box = m_box->sizeHint();
    m_box->setGeometry(width() - kPaddingX - box.width(), (height() - box.height()) / 2, box.width(), box.height());
}

void ServerImportRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ProtocolBadge::paint(painter, QRectF(kPaddingX, (height() - ProtocolBadge::kSide) / 2.0, ProtocolBadge::kSide, ProtocolBadge::kSide),
                         m_candidate.site.connection.scheme);
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF lineMetrics(lineFont());
    const double sourceWidth = lineMetrics.horizontalAdvance(m_source);
    const double sourceRight = m_box->geometry().left() - kSpacing;
    const double textLeft = kPaddingX + ProtocolBadge::kSide + kSpacing;
    const double textWidth = std::max(0.0, sourceRight - sourceWidth - kMinSourceGap - textLeft);
    double y = (height() - nameMetrics.height() - kLineGap - lineMetrics.height()) / 2;
    painter.setFont(nameFont());
    painter.setPen(ControlColors::primary());
    painter.drawText(QRectF(textLeft, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_name, Qt::ElideRight, textWidth));
    y += nameMetrics.height() + kLineGap;
    painter.setFont(lineFont());
    painter.setPen(ControlColors::secondary());
    painter.drawText(QRectF(textLeft, y, textWidth, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     lineMetrics.elidedText(m_address, Qt::ElideMiddle, textWidth));
    painter.setPen(ControlColors::tertiary());
    painter.drawText(QRectF(sourceRight - sourceWidth, 0, sourceWidth, height()), Qt::AlignRight | Qt::AlignVCenter, m_source);
}

// ---- The sheet ----------------------------------------------------------------------------------

ServerImportSheet::ServerImportSheet(const QList<ServerImport::Candidate> &candidates, int skipped, ImportAction onImport,
                                     bool storePasswords, bool keyringRuns, QWidget *parent)
    //: The import sheet's window title
    : WindowSheet(tr("Import Servers"), OwnChrome{}, parent)
    , m_onImport(std::move(onImport))
    , m_text(plainLabel(ServersSettingsRules::importSheetText(storePasswords, keyringRuns, skipped), 12, QFont::Normal, this))
    //: Import sheet: closes it without importing
    , m_cancel(new PillStyleButton(tr("Cancel"), PillButtonStyle{}, this))
    , m_import(new PillStyleButton(QString(), PillButtonStyle{.prominent = true}, this))
{
    setObjectName(QStringLiteral("serverImportSheet"));
    setFixedWidth(kWidth);
    fillWithWindowStyle();

    auto *header = new QVBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(4);
    //: Import sheet: its title
    QLabel *title = plainLabel(tr("Import Servers"), 15, QFont::DemiBold, this);
    title->setObjectName(QStringLiteral("serverImport.title"));
    header->addWidget(title);
    m_text->setObjectName(QStringLiteral("serverImport.text"));
    m_text->setWordWrap(true);
    setLabelColor(m_text, ControlColors::secondary());
    followTheme(m_text, [label = m_text] { setLabelColor(label, ControlColors::secondary()); });
    header->addWidget(m_text);
    // The sentence is read with the title: one heading that says both.
    title->setAccessibleDescription(m_text->text());

    auto *group = new SettingsGroup({});
    auto *rows = static_cast<QVBoxLayout *>(group->layout());
    for (const ServerImport::Candidate &candidate : candidates) {
        if (!m_rows.isEmpty())
            rows->addWidget(serverRowDivider());
        auto *row = new ServerImportRow(candidate);
        connect(row->box(), &QCheckBox::toggled, this, &ServerImportSheet::updateImportButton);
        rows->addWidget(row);
        m_rows.append(row);
    }
    auto *listBody = new QWidget;
    auto *listLayout = new QVBoxLayout(listBody);
    listLayout->setContentsMargins(20, 0, 20, 0);
    listLayout->addWidget(group);
    auto *list = new QScrollArea(this);
    list->setObjectName(QStringLiteral("serverImport.list"));
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setWidget(listBody);
    list->viewport()->setAutoFillBackground(false);
    listBody->setAutoFillBackground(false);
    list->setMaximumHeight(kListHeight);
    list->setMinimumHeight(std::min(kListHeight, listBody->sizeHint().height()));

    auto *divider = new Divider(Qt::Horizontal, this);
    divider->setOpacity(0.5);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(20, 14, 20, 14);
    footer->setSpacing(10);
    footer->addStretch(1);
    m_cancel->setObjectName(QStringLiteral("serverImport.cancel"));
    m_import->setObjectName(QStringLiteral("serverImport.import"));
    m_import->setDefault(true);
    m_import->setAutoDefault(true);
    m_cancel->setAutoDefault(false);
    footer->addWidget(m_cancel);
    footer->addWidget(m_import);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_import, &QAbstractButton::clicked, this, &ServerImportSheet::importSelected);

    content()->setSpacing(0);
    content()->addLayout(header);
    content()->addWidget(list);
    content()->addSpacing(16);
    content()->addWidget(divider);
    content()->addLayout(footer);

    // Reading order: the boxes, then Cancel and Import.
    QWidget *previous = nullptr;
    for (ServerImportRow *row : std::as_const(m_rows)) {
        if (previous)
            setTabOrder(previous, row->box());
        previous = row->box();
    }
    if (previous)
        setTabOrder(previous, m_cancel);
    setTabOrder(m_cancel, m_import);
    if (!m_rows.isEmpty())
        m_rows.constFirst()->box()->setFocus(Qt::OtherFocusReason);
    updateImportButton();
}

QList<ServerImport::Candidate> ServerImportSheet::chosen() const
{
    QList<ServerImport::Candidate> ticked;
    for (const ServerImportRow *row : m_rows) {
        if (row->box()->isChecked())
            ticked.append(row->candidate());
    }
    return ticked;
}

void ServerImportSheet::updateImportButton()
{
    const int count = int(chosen().size());
    //: Import sheet: its button; the placeholder is how many servers are ticked
    m_import->setText(tr("Import %1").arg(count));
    m_import->setEnabled(count > 0);
    m_import->updateGeometry();
}

void ServerImportSheet::importSelected()
{
    const QList<ServerImport::Candidate> ticked = chosen();
    if (ticked.isEmpty())
        return;
    if (m_onImport)
        m_onImport(ticked);
    accept();
}

} // namespace wf
