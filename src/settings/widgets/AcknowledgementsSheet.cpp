#include "settings/widgets/AcknowledgementsSheet.h"

#include "platform/Beep.h"
#include "platform/UrlOpener.h"
#include "settings/widgets/SettingsStyle.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ControlInk.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/HairlineBox.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/widgets/KeyboardFocusRing.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr int kPadding = 24;
constexpr int kBoxRadius = 10;
constexpr int kRowRadius = 6;
constexpr int kRowPadX = 10;
constexpr int kRowPadY = 6;
constexpr int kParagraphSpacing = 14;

QFont nameFont() { return controlFont(12.5, QFont::Medium); }
QFont detailFont() { return controlFont(11); }

/// One component in the list: its name over "version · licence"; on the accent in white while
/// it is the one shown. Up and Down move to the row above or below and show it.
class AcknowledgementRow : public QAbstractButton
{
public:
    AcknowledgementRow(const Acknowledgement &record, std::function<void(int step)> move, QWidget *parent)
        : QAbstractButton(parent), m_name(record.name), m_detail(record.version + QStringLiteral(" · ") + record.license),
          m_move(std::move(move))
    {
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(m_name);
        setAccessibleDescription(m_detail);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setProperty(KeyboardFocusRing::kDrawsOwnFocusProperty, true);
    }

    QSize sizeHint() const override
    {
        const int height = QFontMetrics(nameFont()).height() + 1 + QFontMetrics(detailFont()).height();
        return {AcknowledgementsSheet::kListWidth - 12, height + 2 * kRowPadY};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool chosen = isChecked();
        if (chosen) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ControlColors::accent());
            painter.drawRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
        }
        if (hasFocus()) {
            painter.setPen(QPen(ControlColors::withOpacity(chosen ? QColor(Qt::white) : ControlColors::accent(), 0.7), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRowRadius, kRowRadius);
        }
        const QRect text = rect().adjusted(kRowPadX, kRowPadY, -kRowPadX, -kRowPadY);
        const QFontMetrics nameMetrics(nameFont());
        painter.setFont(nameFont());
        painter.setPen(chosen ? QColor(Qt::white) : ControlColors::primary());
        painter.drawText(QRect(text.left(), text.top(), text.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(m_name, Qt::ElideRight, text.width()));
        const QFontMetrics detailMetrics(detailFont());
        painter.setFont(detailFont());
        painter.setPen(chosen ? ControlColors::withOpacity(Qt::white, 0.8) : ControlColors::secondary());
        painter.drawText(QRect(text.left(), text.top() + nameMetrics.height() + 1, text.width(), detailMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, detailMetrics.elidedText(m_detail, Qt::ElideRight, text.width()));
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->modifiers() == Qt::NoModifier && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            m_move(event->key() == Qt::Key_Up ? -1 : 1);
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    // The sheet decides which row is checked; a click only asks for it.
    void nextCheckState() override {}

private:
    QString m_name;
    QString m_detail;
    std::function<void(int)> m_move;
};

/// The home page of the shown component: one line in the accent colour, cut in the middle
/// when too long, with the link pointer; a click, Space or Return opens it.
class AcknowledgementLink : public QAbstractButton
{
public:
    explicit AcknowledgementLink(QWidget *parent) : QAbstractButton(parent)
    {
        setFont(controlFont(12));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setAccessibleRole(this, QAccessible::Link);
        setProperty(KeyboardFocusRing::kDrawsOwnFocusProperty, true);
    }
    void show(const QString &text)
    {
        setText(text);
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override { return fontMetrics().size(Qt::TextSingleLine, text()) + QSize(4, 4); }
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(ControlColors::accent());
        painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, width() - 4));
        if (hasFocus()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.5), 1));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

} // namespace

AcknowledgementsSheet::AcknowledgementsSheet(QList<Acknowledgement> entries, QWidget *parent)
    //: Title of the sheet listing the open-source components, read by screen readers
    : WindowSheet(tr("Acknowledgements"), OwnChrome{}, parent)
    , m_entries(std::move(entries))
{
    setObjectName(QStringLiteral("about.acknowledgements"));
    fillWithWindowStyle();
    setFixedWidth(kWidth);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);
    content()->addLayout(column);

    auto *title = new QLabel(tr("Acknowledgements"), this);
    title->setFont(controlFont(17, QFont::Bold));
    SettingsStyle::makeHeading(title, title->text());
    column->addWidget(title);
    column->addSpacing(2);
    auto *subtitle = new QLabel(tr("Wrenfold is built with these open-source components."), this);
    subtitle->setFont(controlFont(12));
    SettingsStyle::makeSecondary(subtitle);
    column->addWidget(subtitle);
    column->addSpacing(16);
    column->addWidget(makeBox());
    column->addSpacing(16);

    auto *footer = new QHBoxLayout;
    if (!m_entries.isEmpty()) {
        auto *link = new AcknowledgementLink(this);
        link->setObjectName(QStringLiteral("acknowledgements.link"));
        connect(link, &QAbstractButton::clicked, this, [this] {
            const std::optional<Acknowledgement> shown = selectedEntry();
            // The shipped records name web pages; anything else is refused, audibly.
            if (!shown || !platform::UrlOpener::open(shown->url))
                platform::beep();
        });
        m_link = link;
        footer->addWidget(link, 1);
    }
    footer->addStretch(m_entries.isEmpty() ? 1 : 0);
    m_done = new PillStyleButton(tr("Done"), PillButtonStyle{.prominent = true}, this);
    m_done->setObjectName(QStringLiteral("acknowledgements.done"));
    m_done->setDefault(true);
    m_done->setAutoDefault(true);
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    footer->addWidget(m_done);
    column->addLayout(footer);

    showSelection();
    if (!m_rows.isEmpty())
        m_rows.first()->setFocus(Qt::OtherFocusReason);
}

QWidget *AcknowledgementsSheet::makeBox()
{
    // The box behind the list and the text: the content colour at 60 %.
    auto *box = new HairlineBox([] { return ControlColors::withOpacity(ThemeService::contentColor(), 0.6); }, this);
    box->setObjectName(QStringLiteral("acknowledgements.box"));
    box->setFixedHeight(kBoxHeight);
    auto *layout = new QHBoxLayout(box);
    // Inside the hairline, so the lists never paint over the rounded edge's corners.
    layout->setContentsMargins(1, kBoxRadius / 2, 1, kBoxRadius / 2);
    layout->setSpacing(0);
    if (m_entries.isEmpty()) {
        m_failure = new QLabel(tr("The licenses could not be loaded. Update Wrenfold to see them."), box);
        m_failure->setObjectName(QStringLiteral("acknowledgements.failure"));
        m_failure->setFont(controlFont(12));
        m_failure->setAlignment(Qt::AlignCenter);
        m_failure->setWordWrap(true);
        SettingsStyle::makeSecondary(m_failure);
        layout->addWidget(m_failure);
        return box;
    }

    auto *listScroll = new QScrollArea(box);
    listScroll->setObjectName(QStringLiteral("acknowledgements.list"));
    listScroll->setFixedWidth(kListWidth);
    listScroll->setFrameShape(QFrame::NoFrame);
    listScroll->setFocusPolicy(Qt::NoFocus);
    listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listScroll->setWidgetResizable(true);
    listScroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->setSpacing(2);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        auto *row = new AcknowledgementRow(m_entries[i], [this, i](int step) {
            const qsizetype next = i + step;
            if (next < 0 || next >= m_rows.size())
                return;
            m_rows[next]->setFocus(Qt::TabFocusReason);
            select(m_entries[next].name);
        }, list);
        row->setObjectName(QStringLiteral("acknowledgements.row.%1").arg(i));
        connect(row, &QAbstractButton::clicked, this, [this, i] { select(m_entries[i].name); });
        m_rows.append(row);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    listScroll->setWidget(list);
    layout->addWidget(listScroll);

    layout->addWidget(new Divider(Qt::Vertical, box));

    m_detail = new QTextEdit(box);
    m_detail->setObjectName(QStringLiteral("acknowledgements.text"));
    //: Acknowledgements sheet: how screen readers name the licence text
    m_detail->setAccessibleName(tr("License text"));
    m_detail->setReadOnly(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_detail->setTabChangesFocus(true);
    m_detail->setFrameShape(QFrame::NoFrame);
    m_detail->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_detail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_detail->viewport()->setAutoFillBackground(false);
    m_detail->setAutoFillBackground(false);
    m_detail->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    drawInSecondaryColour(m_detail, QPalette::Text);
    layout->addWidget(m_detail, 1);
    return box;
}

std::optional<Acknowledgement> AcknowledgementsSheet::selectedEntry(const QList<Acknowledgement> &entries,
                                                                    const std::optional<QString> &selection)
{
    if (entries.isEmpty())
        return std::nullopt;
    if (selection) {
        for (const Acknowledgement &record : entries) {
            if (record.name == *selection)
                return record;
        }
    }
    return entries.first();
}

std::optional<Acknowledgement> AcknowledgementsSheet::selectedEntry() const
{
    return selectedEntry(m_entries, m_selection);
}

void AcknowledgementsSheet::select(const QString &name)
{
    m_selection = name;
    showSelection();
}

void AcknowledgementsSheet::showSelection()
{
    const std::optional<Acknowledgement> shown = selectedEntry();
    // Tab stops at the first row shown, once; Up and Down go on through the list.
    bool tabStop = false;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const bool chosen = shown && m_entries[i].name == shown->name;
        m_rows[i]->setChecked(chosen);
        m_rows[i]->setFocusPolicy(chosen && !tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        tabStop = tabStop || chosen;
    }
    if (!shown || !m_detail)
        return;
    static_cast<AcknowledgementLink *>(m_link)->show(Acknowledgement::linkText(shown->url));

    // A new document for each record: it starts at the top, and only what is seen is laid out.
    auto *document = new QTextDocument(m_detail);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    document->setDefaultFont(font);
    document->setDocumentMargin(kParagraphSpacing);
    QTextCursor cursor(document);
    QTextBlockFormat spaced;
    spaced.setBottomMargin(kParagraphSpacing);
    const QStringList paragraphs = Acknowledgement::paragraphs(*shown);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.setBlockFormat(i + 1 < paragraphs.size() ? spaced : QTextBlockFormat());
        cursor.insertText(paragraphs[i]);
    }
    // The editor deletes its own first document when it is replaced, never one given to it.
    QTextDocument *previous = std::exchange(m_shownDocument, document);
    m_detail->setDocument(document);
    delete previous;
    m_detail->verticalScrollBar()->setValue(0);
}

QStringList AcknowledgementsSheet::shownParagraphs() const
{
    QStringList shown;
    if (!m_detail)
        return shown;
    for (QTextBlock block = m_detail->document()->begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty())
            shown.append(block.text());
    }
    return shown;
}

} // namespace wf
