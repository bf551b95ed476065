#include "share/widgets/ShareTermsEmptyState.h"

#include "account/MakerServices.h"
#include "settings/widgets/SettingsStyle.h"
#include "share/ShareTerms.h"
#include "share/widgets/ShareTermsSheet.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/SymbolGlyph.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr int kBadgeSide = 64;
constexpr int kBadgeRadius = 14;
constexpr int kColumnWidth = 110;
constexpr int kBlurbWidth = 380;

/// The green badge with the link symbol in white.
class LinkBadge : public QWidget
{
public:
    explicit LinkBadge(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(kBadgeSide, kBadgeSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor green = QColor::fromRgbF(0.36f, 0.70f, 0.50f);
        // The colour's own gradient: a little lighter at the top, a little darker below.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, green.lighter(112));
        gradient.setColorAt(1, green.darker(106));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(rect()), kBadgeRadius, kBadgeRadius);
        SettingsStyle::drawSymbol(painter, QRectF(rect()), QStringLiteral("link"), 28, Qt::white);
    }
};

QLabel *centredLabel(const QString &text, const QFont &font, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    if (secondary)
        SettingsStyle::makeSecondary(label);
    return label;
}

} // namespace

ShareTermsEmptyState::ShareTermsEmptyState(QWidget *parent)
    : ShareTermsEmptyState(ShareTerms::shared(), [] { return ShareTermsDocument::shared(); }, parent)
{
}

ShareTermsEmptyState::ShareTermsEmptyState(ShareTerms &terms, DocumentSource document, QWidget *parent)
    : QWidget(parent), m_terms(terms), m_document(std::move(document))
{
    setObjectName(QStringLiteral("share.terms.emptyState"));
    setMinimumHeight(kMinimumHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);

    column->addWidget(new LinkBadge(this), 0, Qt::AlignHCenter);
    column->addSpacing(18);
    QLabel *title = centredLabel(tr("Send files as links"), controlFont(18, QFont::DemiBold), false, this);
    SettingsStyle::makeHeading(title, title->text());
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    //: %1 is the host where links open
    QLabel *blurb = centredLabel(tr("Anyone can download them from %1, no app or account needed. To start, read and accept the Share terms.")
                                     .arg(MakerServices::shareHost()),
                                 controlFont(12.5), true, this);
    blurb->setObjectName(QStringLiteral("share.terms.blurb"));
    // Centred between stretches, not by an alignment: an aligned item's wrapping label would
    // be given its narrow hint and the height of that.
    blurb->setFixedWidth(kBlurbWidth);
    auto *blurbRow = new QHBoxLayout;
    blurbRow->addStretch(1);
    blurbRow->addWidget(blurb);
    blurbRow->addStretch(1);
    column->addLayout(blurbRow);
    column->addSpacing(22);

    auto *features = new QHBoxLayout;
    features->setSpacing(12);
    const std::pair<const char *, QString> columns[] = {
        {"clock", tr("Links expire on their own")},
        {"lock", tr("Optional password")},
        {"lock.shield", tr("End-to-end encryption")},
    };
    for (const auto &[symbol, caption] : columns) {
        auto *feature = new QWidget(this);
        feature->setFixedWidth(kColumnWidth);
        auto *stack = new QVBoxLayout(feature);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        auto *glyph = new SymbolGlyph(QString::fromLatin1(symbol), 15, [] { return ControlColors::primary(); }, feature);
        glyph->setFixedSize(15, 15);
        stack->addWidget(glyph, 0, Qt::AlignHCenter);
        stack->addWidget(centredLabel(caption, controlFont(11.5), true, feature));
        features->addWidget(feature, 0, Qt::AlignTop);
    }
    column->addLayout(features);
    column->setAlignment(features, Qt::AlignHCenter);
    column->addSpacing(24);

    m_review = new PillStyleButton(tr("Review and accept terms…"), PillButtonStyle{.prominent = true}, this);
    m_review->setObjectName(QStringLiteral("share.terms.review"));
    connect(m_review, &QAbstractButton::clicked, this, &ShareTermsEmptyState::review);
    column->addWidget(m_review, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

ShareTermsSheet *ShareTermsEmptyState::sheet() const
{
    return m_sheet;
}

void ShareTermsEmptyState::review()
{
    if (m_sheet)
        return;
    // Made anew each time, so the box starts unticked; it goes when it closes, whichever way.
    m_sheet = new ShareTermsSheet(m_document(), m_terms, window());
    connect(m_sheet, &QDialog::finished, m_sheet, &QObject::deleteLater);
    m_sheet->open();
}

} // namespace wf
