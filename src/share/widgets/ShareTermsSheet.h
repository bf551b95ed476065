#pragma once

#include "share/ShareTermsDocument.h"
#include "ui/widgets/WindowSheet.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QScrollArea;
class QTimer;

namespace wf {

class PillStyleButton;
class PlainTextButton;
class ShareTerms;

/// One block of the share terms: a title, a heading, a paragraph, a list item or a table, its
/// text selectable and its links opening in the browser. GUI thread.
class ShareTermsBlockView : public QWidget
{
    Q_OBJECT
public:
    ShareTermsBlockView(const ShareTermsDocument::Block &block, QWidget *parent = nullptr);

    const ShareTermsDocument::Block &block() const { return m_block; }
    /// The labels showing the block's texts: one, or the marker and the text of an item, or
    /// every cell of a table.
    QList<QLabel *> labels() const;

    /// `text` as the rich text a label shows: its styles and links, its spaces as written.
    static QString html(const ShareTermsDocument::Text &text);

private:
    ShareTermsDocument::Block m_block;
};

/// The sheet in which the person reads the share terms and accepts them: the title with the
/// terms' date and reading time, a short summary, the terms opened at the share part, the
/// checkbox, "Open in browser", "Not now" (Escape) and "Accept and turn on Share" (Return,
/// once the box is ticked). Without a document it says the terms could not be loaded and
/// nothing can be accepted. Window-modal; every dismissal ends in finished(). GUI thread.
class ShareTermsSheet : public WindowSheet
{
    Q_OBJECT
public:
    /// Shows `document` (none: the could-not-load state); accepting records it in `terms`.
    ShareTermsSheet(std::optional<ShareTermsDocument> document, ShareTerms &terms, QWidget *parent);

    /// The minutes "About … minutes to read" shows: the words at 230 a minute, rounded half
    /// away from zero, at least 1; 10 without a document.
    static int readingMinutes(const std::optional<ShareTermsDocument> &document);
    /// The first title whose plain text holds "Wrenfold Share"; none when no title does.
    static std::optional<int> shareSectionIndex(const QList<ShareTermsDocument::Block> &blocks);

    /// How long the sheet waits before each of its scrolls to the share part, in milliseconds.
    static constexpr int kScrollDelayMs = 80;
    static constexpr int kScrollTimes = 4;

    QLabel *subtitleLabel() const { return m_subtitle; }
    /// The terms' scrolling area; none without a document.
    QScrollArea *termsArea() const { return m_area; }
    /// The could-not-load text; none with a document.
    QLabel *unavailableLabel() const { return m_unavailable; }
    QList<ShareTermsBlockView *> blockViews() const { return m_blockViews; }
    QCheckBox *agreeBox() const { return m_agree; }
    PlainTextButton *browserLink() const { return m_browser; }
    PillStyleButton *notNowButton() const { return m_notNow; }
    PillStyleButton *acceptButton() const { return m_accept; }
    /// The scrolls to the share part still to come.
    int scrollsLeft() const { return m_scrollsLeft; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeSummary();
    QWidget *makeTerms();
    QWidget *makeButtons();
    void scrollToShareSection();

    std::optional<ShareTermsDocument> m_document;
    ShareTerms &m_terms;
    QLabel *m_subtitle = nullptr;
    QScrollArea *m_area = nullptr;
    QLabel *m_unavailable = nullptr;
    QList<ShareTermsBlockView *> m_blockViews;
    QCheckBox *m_agree = nullptr;
    PlainTextButton *m_browser = nullptr;
    PillStyleButton *m_notNow = nullptr;
    PillStyleButton *m_accept = nullptr;
    QTimer *m_scroll = nullptr;
    int m_scrollsLeft = 0;
    bool m_shownOnce = false;
};

} // namespace wf
