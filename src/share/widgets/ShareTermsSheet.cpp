#include "share/widgets/ShareTermsSheet.h"

#include "platform/Beep.h"
#include "platform/UrlOpener.h"
#include "settings/widgets/SettingsStyle.h"
#include "share/ShareTerms.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/HairlineBox.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/SymbolGlyph.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace wf {

namespace {

using Block = ShareTermsDocument::Block;

constexpr int kMargin = 24;
constexpr int kWidth = 560;
constexpr int kBoxPadding = 14;
constexpr int kTermsHeight = 260;
constexpr int kWordsPerMinute = 230;

/// The checkbox's wrapping label, which ticks the box when clicked as a box's own text would.
class CheckLabel : public QLabel
{
public:
    CheckLabel(const QString &text, QCheckBox *box, QWidget *parent) : QLabel(text, parent), m_box(box) { }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_box->isEnabled() && rect().contains(event->position().toPoint()))
            m_box->toggle();
        QLabel::mouseReleaseEvent(event);
    }

private:
    QCheckBox *m_box;
};

QLabel *label(const QString &text, const QFont &font, bool secondary, QWidget *parent)
{
    auto *shown = new QLabel(text, parent);
    shown->setFont(font);
    shown->setWordWrap(true);
    if (secondary)
        SettingsStyle::makeSecondary(shown);
    return shown;
}

/// A label of the terms: rich text of our own making, selectable, its links to the browser.
QLabel *termsLabel(const ShareTermsDocument::Text &text, const QFont &font, bool secondary, QWidget *parent)
{
    QLabel *shown = label(ShareTermsBlockView::html(text), font, secondary, parent);
    shown->setTextFormat(Qt::RichText);
    shown->setTextInteractionFlags(Qt::TextBrowserInteraction);
    shown->setOpenExternalLinks(false);
    shown->setAccessibleName(text.text);
    QObject::connect(shown, &QLabel::linkActivated, shown, [](const QString &link) {
        if (!platform::UrlOpener::open(QUrl(link)))
            platform::beep();
    });
    return shown;
}

} // namespace

// ---- One block -------------------------------------------------------------------------------

ShareTermsBlockView::ShareTermsBlockView(const ShareTermsDocument::Block &block, QWidget *parent)
    : QWidget(parent), m_block(block)
{
    switch (block.kind) {
    case Block::Kind::title:
    case Block::Kind::heading:
    case Block::Kind::paragraph: {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, block.kind == Block::Kind::heading ? 6 : 0, 0, 0);
        const QFont font = block.kind == Block::Kind::title     ? controlFont(14, QFont::Bold)
                           : block.kind == Block::Kind::heading ? controlFont(12.5, QFont::DemiBold)
                                                                : controlFont(12);
        QLabel *text = termsLabel(block.text, font, block.kind == Block::Kind::paragraph, this);
        if (block.kind != Block::Kind::paragraph)
            SettingsStyle::makeHeading(text, block.text.text);
        column->addWidget(text);
        break;
    }
    case Block::Kind::item: {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 0, 0);
        row->setSpacing(6);
        QLabel *marker = label(block.marker, controlFont(12), true, this);
        marker->setWordWrap(false);
        marker->setAccessibleName(block.marker);
        row->addWidget(marker, 0, Qt::AlignTop);
        row->addWidget(termsLabel(block.text, controlFont(12), true, this), 1, Qt::AlignTop);
        break;
    }
    case Block::Kind::table: {
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(4);
        for (int r = 0; r < block.rows.size(); ++r)
            for (int c = 0; c < block.rows.at(r).size(); ++c)
                grid->addWidget(termsLabel(block.rows.at(r).at(c), controlFont(12, r == 0 ? QFont::DemiBold : QFont::Normal), false, this), r, c,
                                Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
    }
}

QList<QLabel *> ShareTermsBlockView::labels() const
{
    return findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
}

QString ShareTermsBlockView::html(const ShareTermsDocument::Text &text)
{
    QString out = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    qsizetype at = 0;
    for (const QTextLayout::FormatRange &range : text.formats) {
        out += text.text.mid(at, range.start - at).toHtmlEscaped();
        QString open;
        QString close;
        const QTextCharFormat &format = range.format;
        const auto wrap = [&](const QString &start, const QString &end) {
            open += start;
            close.prepend(end);
        };
        if (format.isAnchor())
            wrap(QStringLiteral("<a href=\"") + format.anchorHref().toHtmlEscaped() + QStringLiteral("\">"), QStringLiteral("</a>"));
        if (format.fontWeight() >= QFont::Bold)
            wrap(QStringLiteral("<b>"), QStringLiteral("</b>"));
        if (format.fontItalic())
            wrap(QStringLiteral("<i>"), QStringLiteral("</i>"));
        if (format.fontStrikeOut())
            wrap(QStringLiteral("<s>"), QStringLiteral("</s>"));
        if (format.fontFixedPitch())
            wrap(QStringLiteral("<span style=\"font-family:monospace\">"), QStringLiteral("</span>"));
        out += open + text.text.mid(range.start, range.length).toHtmlEscaped() + close;
        at = range.start + range.length;
    }
    out += text.text.mid(at).toHtmlEscaped();
    return out + QStringLiteral("</span>");
}

// ---- The sheet -------------------------------------------------------------------------------

ShareTermsSheet::ShareTermsSheet(std::optional<ShareTermsDocument> document, ShareTerms &terms, QWidget *parent)
    : WindowSheet(tr("Wrenfold Terms of Service", "Share terms sheet title"), OwnChrome{}, parent)
    , m_document(std::move(document))
    , m_terms(terms)
{
    setObjectName(QStringLiteral("share.terms.sheet"));
    fillWithWindowStyle();
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(0);
    content()->addLayout(column);

    QLabel *title = label(windowTitle(), controlFont(17, QFont::Bold), false, this);
    SettingsStyle::makeHeading(title, windowTitle());
    column->addWidget(title);
    column->addSpacing(2);
    m_subtitle = label(tr("Updated %1 · About %Ln minutes to read", "Share terms sheet subtitle", readingMinutes(m_document))
                           .arg(ShareTerms::currentVersionTitle()),
                       controlFont(12), true, this);
    m_subtitle->setObjectName(QStringLiteral("share.terms.subtitle"));
    column->addWidget(m_subtitle);
    column->addSpacing(16);
    column->addWidget(makeSummary());
    column->addSpacing(12);
    column->addWidget(makeTerms());
    column->addSpacing(16);

    auto *agreement = new QHBoxLayout;
    agreement->setSpacing(6);
    m_agree = new QCheckBox(this);
    m_agree->setObjectName(QStringLiteral("share.terms.agree"));
    const QString agreeText =
        tr("I have read and accept the Terms of Service above, including the Wrenfold Share terms in Part B", "Share terms sheet checkbox");
    m_agree->setAccessibleName(agreeText);
    m_agree->setEnabled(m_document.has_value());
    auto *agreeLabel = new CheckLabel(agreeText, m_agree, this);
    agreeLabel->setFont(controlFont(13));
    agreeLabel->setWordWrap(true);
    agreeLabel->setBuddy(m_agree);
    agreeLabel->setEnabled(m_document.has_value());
    agreement->addWidget(m_agree, 0, Qt::AlignTop);
    agreement->addWidget(agreeLabel, 1);
    column->addLayout(agreement);
    column->addSpacing(16);
    column->addWidget(makeButtons());

    connect(m_agree, &QCheckBox::toggled, this, [this](bool agreed) { m_accept->setEnabled(agreed && m_document); });

    m_scroll = new QTimer(this);
    m_scroll->setInterval(kScrollDelayMs);
    connect(m_scroll, &QTimer::timeout, this, &ShareTermsSheet::scrollToShareSection);
}

int ShareTermsSheet::readingMinutes(const std::optional<ShareTermsDocument> &document)
{
    if (!document)
        return 10;
    // std::lround rounds halves away from zero.
    return std::max(1, int(std::lround(double(document->wordCount) / kWordsPerMinute)));
}

std::optional<int> ShareTermsSheet::shareSectionIndex(const QList<ShareTermsDocument::Block> &blocks)
{
    for (int index = 0; index < blocks.size(); ++index) {
        const Block &block = blocks.at(index);
        if (block.kind == Block::Kind::title && block.text.text.contains(QLatin1String("Wrenfold Share")))
            return index;
    }
    return std::nullopt;
}

QWidget *ShareTermsSheet::makeSummary()
{
    auto *box = new HairlineBox([] { return ControlColors::withOpacity(ControlColors::primary(), 0.04); }, this);
    box->setObjectName(QStringLiteral("share.terms.summary"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(kBoxPadding, kBoxPadding, kBoxPadding, kBoxPadding);
    column->setSpacing(10);
    QFont headingFont = controlFont(10.5, QFont::DemiBold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    QLabel *heading = label(tr("IN SHORT", "Share terms sheet summary heading"), headingFont, true, box);
    SettingsStyle::makeHeading(heading, heading->text());
    column->addWidget(heading);
    const std::pair<const char *, QString> rows[] = {
        {"exclamationmark.circle",
         tr("You are responsible for what you share. Only send files you have the right to send.", "Share terms summary")},
        {"flag", tr("No illegal, harmful or abusive content. Breaking the rules can get your links removed and your account suspended.",
                    "Share terms summary")},
        {"clock", tr("Links stop working when they expire. Files are deleted within 7 days of upload, or as soon as you revoke the link.",
                     "Share terms summary")},
        {"lock", tr("Every file is end-to-end encrypted on your computer. Wrenfold can't open it unless someone gives us the full link.",
                    "Share terms summary")},
    };
    for (const auto &[symbol, text] : rows) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *glyph = new SymbolGlyph(QString::fromLatin1(symbol), 12, [] { return ControlColors::secondary(); }, box);
        glyph->setFixedWidth(16);
        glyph->setMinimumHeight(16);
        row->addWidget(glyph, 0, Qt::AlignTop);
        row->addWidget(label(text, controlFont(12.5), false, box), 1);
        column->addLayout(row);
    }
    column->addWidget(
        label(tr("This summary does not replace the Terms of Service below, which are what you accept.", "Share terms sheet: summary disclaimer"),
              controlFont(11), true, box));
    return box;
}

QWidget *ShareTermsSheet::makeTerms()
{
    if (!m_document) {
        m_unavailable = label(tr("The terms could not be loaded. Update Wrenfold, or read them in the browser.",
                                 "Share terms sheet: the terms text shipped with the app is missing or of another version"),
                              controlFont(12), true, this);
        m_unavailable->setObjectName(QStringLiteral("share.terms.unavailable"));
        m_unavailable->setAlignment(Qt::AlignCenter);
        m_unavailable->setMinimumHeight(80);
        return m_unavailable;
    }
    auto *box = new HairlineBox([] { return ControlColors::withOpacity(ControlColors::content(), 0.6); }, this);
    box->setFixedHeight(kTermsHeight);
    auto *frame = new QVBoxLayout(box);
    frame->setContentsMargins(0, 0, 0, 0);
    m_area = new QScrollArea(box);
    m_area->setObjectName(QStringLiteral("share.terms.text"));
    m_area->setAccessibleName(tr("Terms of Service", "Share terms sheet: the scrolling terms text"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_area->viewport()->setAutoFillBackground(false);
    auto *blocks = new QWidget;
    blocks->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(blocks);
    column->setContentsMargins(kBoxPadding, kBoxPadding, kBoxPadding, kBoxPadding);
    column->setSpacing(10);
    for (const Block &block : std::as_const(m_document->blocks)) {
        auto *view = new ShareTermsBlockView(block, blocks);
        m_blockViews.append(view);
        column->addWidget(view);
    }
    column->addStretch(1);
    m_area->setWidget(blocks);
    frame->addWidget(m_area);
    return box;
}

QWidget *ShareTermsSheet::makeButtons()
{
    auto *holder = new QWidget(this);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_browser = new PlainTextButton(tr("Open in browser", "Share terms sheet link to the full terms"), controlFont(12),
                                    [] { return ControlColors::accent(); }, holder);
    m_browser->setObjectName(QStringLiteral("share.terms.browser"));
    connect(m_browser, &QAbstractButton::clicked, this, [] {
        if (!platform::UrlOpener::open(ShareTerms::termsPageURL()))
            platform::beep();
    });
    row->addWidget(m_browser, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_notNow = new PillStyleButton(tr("Not now", "Share terms sheet: close without accepting"), PillButtonStyle{}, holder);
    m_notNow->setObjectName(QStringLiteral("share.terms.notNow"));
    m_notNow->setAutoDefault(false);
    connect(m_notNow, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(m_notNow, 0, Qt::AlignVCenter);
    m_accept = new PillStyleButton(tr("Accept and turn on Share", "Share terms sheet: accept"), PillButtonStyle{.prominent = true}, holder);
    m_accept->setObjectName(QStringLiteral("share.terms.accept"));
    // Return presses it, and only it, while it is enabled: no other button takes the default.
    m_accept->setAutoDefault(false);
    m_accept->setDefault(true);
    m_accept->setEnabled(false);
    connect(m_accept, &QAbstractButton::clicked, this, [this] {
        if (!m_document || !m_agree->isChecked())
            return;
        m_terms.accept();
        accept();
    });
    row->addWidget(m_accept, 0, Qt::AlignVCenter);
    return holder;
}

void ShareTermsSheet::showEvent(QShowEvent *event)
{
    WindowSheet::showEvent(event);
    if (std::exchange(m_shownOnce, true) || !m_area)
        return;
    if (shareSectionIndex(m_document->blocks)) {
        m_scrollsLeft = kScrollTimes;
        m_scroll->start();
    }
}

void ShareTermsSheet::scrollToShareSection()
{
    // Four times, as the text's layout may still be settling; the timer is the sheet's own, so
    // a sheet that went away scrolls nothing.
    const std::optional<int> index = shareSectionIndex(m_document->blocks);
    if (index && *index < m_blockViews.size())
        m_area->verticalScrollBar()->setValue(m_blockViews.at(*index)->y());
    if (--m_scrollsLeft <= 0)
        m_scroll->stop();
}

} // namespace wf
