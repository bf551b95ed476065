#pragma once

#include "share/ShareTermsDocument.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace wf {

class PillStyleButton;
class ShareTerms;
class ShareTermsSheet;

/// What the Links page shows until the share terms are accepted: a few lines on sending files
/// as links, three of their properties, and "Review and accept terms…", which opens the terms
/// sheet. It records nothing itself. GUI thread.
class ShareTermsEmptyState : public QWidget
{
    Q_OBJECT
public:
    /// The terms the sheet shows, asked each time it opens.
    using DocumentSource = std::function<std::optional<ShareTermsDocument>()>;

    /// Over the app's terms and their shipped text.
    explicit ShareTermsEmptyState(QWidget *parent = nullptr);
    ShareTermsEmptyState(ShareTerms &terms, DocumentSource document, QWidget *parent = nullptr);

    PillStyleButton *reviewButton() const { return m_review; }
    /// The terms sheet while it is open.
    ShareTermsSheet *sheet() const;
    /// Opens the terms sheet, unless it is open already.
    void review();

    static constexpr int kMinimumHeight = 480;

private:
    ShareTerms &m_terms;
    DocumentSource m_document;
    PillStyleButton *m_review;
    QPointer<ShareTermsSheet> m_sheet;
};

} // namespace wf
