#include "inspect/widgets/AdvancedPermissionsSection.h"

#include "inspect/FileSystemAttributes.h"
#include "inspect/PropertiesSharingModel.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlStyle.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QFontDatabase>
#include <QtGui/QPainter>
#include <QtGui/QTransform>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace wf {

namespace {

constexpr int kShifts[3] = {6, 3, 0};
constexpr quint32 kBits[3] = {4, 2, 1};

/// The header: its whole rectangle takes clicks; its labels draw themselves.
class HeaderButton : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent *) override {}
};

QFont monospaced(const QFont &base, double size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(size);
    font.setWeight(weight);
    Q_UNUSED(base);
    return font;
}

} // namespace

AdvancedPermissionsSection::AdvancedPermissionsSection(PropertiesSharingModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_header(new HeaderButton(this))
    , m_summary(new QLabel(m_header))
    , m_chevron(new QLabel(m_header))
    , m_grid(new QWidget(this))
    , m_fold(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("advancedPermissions"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    m_header->setObjectName(QStringLiteral("properties.advanced"));
    m_header->setAccessibleName(tr("Advanced"));
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(tr("Advanced"), m_header);
    title->setFont(sizedFont(font(), 12, QFont::Medium));
    texts->addWidget(title);
    m_summary->setFont(monospaced(font(), 11, QFont::Normal));
    texts->addWidget(m_summary);
    headerRow->addLayout(texts);
    headerRow->addStretch(1);
    m_chevron->setFixedSize(16, 16);
    m_chevron->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(m_chevron);
    for (QLabel *label : m_header->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_header);
    connect(m_header, &QAbstractButton::clicked, this, [this] { setOpen(!m_open); });

    auto *grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);
    const QString letters[3] = {QStringLiteral("R"), QStringLiteral("W"), QStringLiteral("X")};
    for (int c = 0; c < 3; ++c) {
        auto *letter = new QLabel(letters[c], m_grid);
        letter->setFont(monospaced(font(), 10, QFont::Bold));
        letter->setAlignment(Qt::AlignCenter);
        letter->setFixedWidth(30);
        QPalette palette = letter->palette();
        palette.setColor(QPalette::WindowText, ControlColors::secondary());
        letter->setPalette(palette);
        grid->addWidget(letter, 0, c + 1);
    }
    const QString rows[3] = {tr("Owner"), tr("Group"), tr("Everyone")};
    for (int r = 0; r < 3; ++r) {
        auto *label = new QLabel(rows[r], m_grid);
        label->setFont(sizedFont(font(), 11.5, QFont::Normal));
        grid->addWidget(label, r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            auto *cell = new QToolButton(m_grid);
            cell->setAutoRaise(true);
            cell->setFixedWidth(30);
            cell->setAccessibleName(rows[r] + u' ' + letters[c]);
            connect(cell, &QToolButton::clicked, this, [this, shift = kShifts[r], bit = kBits[c]] { m_model.toggleBit(bit, shift); });
            grid->addWidget(cell, r + 1, c + 1);
            m_cells[r][c] = cell;
        }
    }
    column->addWidget(m_grid);
    m_grid->setMaximumHeight(0);
    m_grid->setVisible(false);

    // A short spring: 0.2 s, settling without a visible bounce.
    m_fold->setDuration(200);
    m_fold->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fold, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        m_grid->setMaximumHeight(int(m_progress * m_grid->sizeHint().height()));
        m_grid->setVisible(m_progress > 0);
        redraw();
    });
    connect(m_fold, &QVariantAnimation::finished, this, [this] {
        if (m_open)
            m_grid->setMaximumHeight(QWIDGETSIZE_MAX);
    });
    connect(&m_model, &PropertiesSharingModel::modeChanged, this, &AdvancedPermissionsSection::redraw);
    connect(&m_model, &PropertiesSharingModel::infoChanged, this, &AdvancedPermissionsSection::redraw);
    redraw();
}

QString AdvancedPermissionsSection::summary(quint32 mode, bool isDirectory)
{
    return permissionsString(mode & 0777, isDirectory) + QStringLiteral("  ") + QStringLiteral("%1").arg(mode & 0777, 3, 8, QLatin1Char('0'));
}

QString AdvancedPermissionsSection::summaryText() const
{
    return m_summary->text();
}

void AdvancedPermissionsSection::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    m_fold->stop();
    m_fold->setStartValue(m_progress);
    m_fold->setEndValue(open ? 1.0 : 0.0);
    m_fold->start();
}

QToolButton *AdvancedPermissionsSection::cell(int shift, quint32 bit) const
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (kShifts[r] == shift && kBits[c] == bit)
                return m_cells[r][c];
        }
    }
    return nullptr;
}

bool AdvancedPermissionsSection::isCellOn(int shift, quint32 bit) const
{
    return m_model.mode() && ((*m_model.mode() >> shift) & bit);
}

void AdvancedPermissionsSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(ControlColors::primary(), 0.05));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

void AdvancedPermissionsSection::redraw()
{
    const std::optional<quint32> mode = m_model.mode();
    const bool isDirectory = m_model.info() && m_model.info()->isDirectory;
    m_summary->setText(mode ? summary(*mode, isDirectory) : QStringLiteral("—"));
    QPalette palette = m_summary->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    m_summary->setPalette(palette);
    const double ratio = devicePixelRatioF();
    QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), 10, ControlColors::secondary(), ratio);
    if (m_progress > 0 && !chevron.isNull())
        chevron = chevron.transformed(QTransform().rotate(90 * m_progress), Qt::SmoothTransformation);
    chevron.setDevicePixelRatio(ratio);
    m_chevron->setPixmap(chevron);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const bool on = isCellOn(kShifts[r], kBits[c]);
            QToolButton *cell = m_cells[r][c];
            cell->setEnabled(mode.has_value());
            cell->setCheckable(false);
            cell->setIcon(QIcon(symbolPixmap(on ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"), 14,
                                             on ? ControlColors::accent() : ControlColors::secondary(), ratio)));
        }
    }
    update();
}

} // namespace wf
