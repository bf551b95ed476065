#pragma once

#include "inspect/PdfDocument.h"

#include <QtWidgets/QWidget>

#include <map>
#include <memory>
#include <vector>

class QLabel;
class QScrollArea;

namespace wf {

/// A PDF's pages stacked vertically at the view's width. Only the pages in view and one ahead
/// are rendered, on the document's own worker; a page scrolled away before it is drawn is
/// cancelled. A line "Page 3 of 10,000" follows the scroll. A page that no longer renders (a
/// file truncated meanwhile) shows "The file couldn’t be read." in its place. GUI thread.
class PdfPreviewPage : public QWidget
{
    Q_OBJECT
public:
    explicit PdfPreviewPage(QWidget *parent = nullptr);
    ~PdfPreviewPage() override;

    void setDocument(std::unique_ptr<PdfDocument> document, const PdfDocument::Info &info);

    QString pageLineText() const;
    /// Renders asked of the worker so far (tests).
    int renderRequests() const { return m_renderRequests; }
    /// Pages drawn, and pages that failed, at the present width.
    int renderedPages() const;
    bool pageFailed(int index) const;
    QImage pageImage(int index) const;
    QScrollArea *scrollArea() const { return m_scroll; }
    /// The page's place on the canvas, in the canvas's pixels.
    QRect pageRect(int index) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Canvas;
    friend class Canvas;
    struct PageState {
        QImage image;
        int width = 0; ///< pixels wide it was rendered at
        bool failed = false;
        bool pending = false;
        platform::CancelToken token;
    };

    void layoutPages();
    void updateVisiblePages();
    void updatePageLine();
    int pageAt(double y) const;
    int renderWidth() const;

    std::unique_ptr<PdfDocument> m_document;
    PdfDocument::Info m_info;
    std::vector<double> m_tops; ///< page tops, then the canvas height
    double m_scale = 1;         ///< canvas pixels per point
    std::map<int, PageState> m_pages;
    int m_renderRequests = 0;
    QScrollArea *m_scroll;
    Canvas *m_canvas;
    QLabel *m_pageLine;
};

} // namespace wf
