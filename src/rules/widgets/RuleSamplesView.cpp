/*
 * Shows a page of example rules to start from, with buttons below for a blank rule and for going
 * back. The constructor builds each sample's rule for the given folder and puts it in a
 * RuleSampleRow, a button that keeps the rule and paints itself. A click passes the row's rule to
 * onPick. The view also filters its rows' events, so that Up and Down move the focus between the
 * enabled ones.
 */
#include "rules/widgets/RuleSamplesView.h"

#include "rules/FolderRulesService.h"
#include "rules/RuleSentence.h"
#include "rules/widgets/RuleTextLabel.h"
#include "rules/widgets/RulesPageHeader.h"
#include "rules/widgets/SheetTextButton.h"
#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

constexpr int kTile = 32;
constexpr int kRowHeight = 52;

QColor ink(double opacity)
{
    return ControlColors::withOpacity(ControlColors::primary(), opacity);
}

} // namespace

RuleSampleRow::RuleSampleRow(const QString &title, const QString &symbol, const std::optional<FolderRule> &rule, QWidget *parent)
    : QAbstractButton(parent)
    , m_rule(rule)
    , m_symbol(symbol)
{
    setText(title);
    setAccessibleName(title);
    if (rule)
        m_sentence = RuleSentence::plain(*rule);
    setAccessibleDescription(m_sentence);
    // A sample that gave no rule still has its row, but disabled, with a dimmed title and no
    // sentence.
    setEnabled(bool(rule));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(kRowHeight);
    // Fixed takes the height from sizeHint(), the same 52 as the minimum, so rows stretch in width
    // only.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize RuleSampleRow::sizeHint() const
{
    return {360, kRowHeight};
}

void RuleSampleRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RuleSampleRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void RuleSampleRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2 px focus ring is drawn centred on this edge and reaches 1 px outwards, so the inset of
    // 1 keeps it whole inside the row.
    const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Hovering is recorded for disabled rows too, so the highlight has to ask for both.
    if (m_hovered && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink(0.06));
        painter.drawRoundedRect(bounds, 10, 10);
    }
    if (hasFocus()) {
        painter.setPen(QPen(ControlColors::accent(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds, 10, 10);
    }
    // In a row 52 high the tile starts at (52 - 32) / 2 = 10, level with its left margin, and ends
    // at 42.
    const QRectF tile(10, (height() - kTile) / 2.0, kTile, kTile);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink(0.06));
    painter.drawRoundedRect(tile, 8, 8);
    const QPixmap symbol = symbolPixmap(m_symbol, 15, ControlColors::accent(), devicePixelRatioF());
    // On a 2x screen the pixmap has twice as many pixels each way as it covers, so centring has to
    // use the size in logical units.
    const QSizeF symbolSize = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF(tile.center().x() - symbolSize.width() / 2, tile.center().y() - symbolSize.height() / 2), symbol);

    const qreal left = tile.right() + 12;
    // The 30 leaves room for the chevron, which ends 12 before the edge. The tile ends at 42, so
    // the text starts at 54, and a row 360 wide gives it 330 - 54 = 276.
    const qreal right = width() - 30;
    QFont titleFont = rulePixelFont(font(), 13, QFont::Medium);
    painter.setFont(titleFont);
    painter.setPen(isEnabled() ? ControlColors::primary() : ink(0.4));
    const QFontMetricsF titleMetrics(titleFont);
    // Without a sentence the title is centred over the whole height; with one it moves to the top
    // and the sentence goes under it.
    if (m_sentence.isEmpty()) {
        painter.drawText(QRectF(left, 0, right - left, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         titleMetrics.elidedText(text(), Qt::ElideRight, right - left));
    } else {
        painter.drawText(QRectF(left, 8, right - left, titleMetrics.height()), Qt::AlignLeft,
                         titleMetrics.elidedText(text(), Qt::ElideRight, right - left));
        QFont sentenceFont = rulePixelFont(font(), 11.5, QFont::Normal);
        painter.setFont(sentenceFont);
        painter.setPen(ControlColors::secondary());
        const QFontMetricsF metrics(sentenceFont);
        // The top follows the title's real height: for a title 16 high the sentence starts at 8 +
        // 16 + 2 = 26.
        painter.drawText(QRectF(left, 8 + titleMetrics.height() + 2, right - left, metrics.height()), Qt::AlignLeft,
                         metrics.elidedText(m_sentence, Qt::ElideRight, right - left));
    }
    const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), 11, ControlColors::secondary(), devicePixelRatioF());
    const QSizeF chevronSize = chevron.deviceIndependentSize();
    painter.drawPixmap(QPointF(width() - 12 - chevronSize.width(), (height() - chevronSize.height()) / 2), chevron);
}

RuleSamplesView::RuleSamplesView(const QUrl &folder, std::function<void(const FolderRule &)> onPick,
                                 std::function<void()> onBlank, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ruleSamplesView"));
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 12);
    column->setSpacing(10);
    m_header = new RulesPageHeader(tr("New rule", "Rule samples page title"), tr("Rules", "Back button to the rules list"),
                                   onBack, this);
    column->addWidget(m_header);
    QLabel *subtitle = ruleSheetLabel(tr("Start from an example and change it to taste.", "Rule samples page subtitle"), 12,
                                      QFont::Normal, true, this);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);

    auto *list = new QVBoxLayout;
    list->setSpacing(2);
    for (const FolderRulesService::Sample &sample : FolderRulesService::samples()) {
        // Each build makes the rule anew, with a new id.
        std::optional<FolderRule> rule;
        if (auto made = sample.make(folder))
            rule = *made;
        auto *row = new RuleSampleRow(sample.title, sample.symbol, rule, this);
        // onPick is captured by value because the constructor's parameter is gone by the time of a
        // click. The rule is read from the row at the click and checked before it is dereferenced.
        connect(row, &QAbstractButton::clicked, this, [row, onPick] {
            if (row->rule() && onPick)
                onPick(*row->rule());
        });
        // Key presses go to the focused row and not to this view, so the view has to watch each
        // row to see them.
        row->installEventFilter(this);
        list->addWidget(row);
        m_rows.append(row);
    }
    column->addLayout(list);
    // Takes the spare height, which keeps the samples at the top and the footer at the bottom.
    column->addStretch(1);

    auto *footer = new QHBoxLayout;
    m_blank = new SheetTextButton(tr("Start blank", "Rule samples page button"), SheetTextButton::Role::none, this);
    connect(m_blank, &QAbstractButton::clicked, this, [onBlank] {
        if (onBlank)
            onBlank();
    });
    footer->addWidget(m_blank);
    footer->addStretch(1);
    m_cancel = new SheetTextButton(tr("Cancel", "Cancel button"), SheetTextButton::Role::cancel, this);
    // Does the same as the header's back button, which was given the same onBack.
    connect(m_cancel, &QAbstractButton::clicked, this, [onBack] {
        if (onBack)
            onBack();
    });
    footer->addWidget(m_cancel);
    column->addLayout(footer);
}

bool RuleSamplesView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The cast pointer is only compared with the rows and not dereferenced, so an object that
        // is no row gives -1 and falls through.
        const qsizetype at = m_rows.indexOf(static_cast<RuleSampleRow *>(watched));
        if (at >= 0 && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            // Steps over disabled rows and stops at the ends without wrapping. With rows 0, 1 and
            // 2 and row 1 disabled, Down on 0 focuses 2, and Down on 2 leaves the focus there.
            for (qsizetype next = at + step; next >= 0 && next < m_rows.size(); next += step) {
                if (m_rows[next]->isEnabled()) {
                    m_rows[next]->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
            // Consumed even when the focus did not move, since QAbstractButton would otherwise
            // apply its own handling of the arrow keys.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace wf
