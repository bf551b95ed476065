#include "inspect/widgets/PdfPreviewPage.h"

#include "inspect/PreviewContent.h"
#include "platform/GuardedContinuation.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"

#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {
constexpr int kGap = 8;
constexpr int kMargin = 8;
} // namespace

class PdfPreviewPage::Canvas final : public QWidget
{
public:
    explicit Canvas(PdfPreviewPage *owner)
        : QWidget(nullptr)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("previewPdfCanvas"));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect exposed = event->rect();
        const int first = m_owner->pageAt(exposed.top());
        for (int index = first; index >= 0 && index < m_owner->m_info.pageCount; ++index) {
            const QRect box = m_owner->pageRect(index);
            if (box.top() > exposed.bottom())
                break;
            painter.fillRect(box, Qt::white);
            const auto found = m_owner->m_pages.find(index);
            if (found == m_owner->m_pages.end())
                continue;
            if (!found->second.image.isNull()) {
                painter.drawImage(box, found->second.image);
            } else if (found->second.failed) {
                painter.setPen(QColor(0x55, 0x55, 0x55));
                painter.setFont(controlFont(11));
                painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, PreviewContent::reasonText(PreviewFailure::unreadable));
            }
        }
    }

private:
    PdfPreviewPage *m_owner;
};

PdfPreviewPage::PdfPreviewPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("previewPdf"));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("previewPdfScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_canvas = new Canvas(this);
    m_scroll->setWidget(m_canvas);
    m_pageLine = new QLabel(this);
    m_pageLine->setObjectName(QStringLiteral("previewPdfPageLine"));
    m_pageLine->setFont(controlFont(10.5, QFont::Medium));
    m_pageLine->setAlignment(Qt::AlignCenter);
    m_pageLine->setAutoFillBackground(true);
    m_pageLine->setContentsMargins(8, 2, 8, 2);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        updateVisiblePages();
        updatePageLine();
    });
}

PdfPreviewPage::~PdfPreviewPage()
{
    for (auto &[index, page] : m_pages)
        page.token.cancel();
}

void PdfPreviewPage::setDocument(std::unique_ptr<PdfDocument> document, const PdfDocument::Info &info)
{
    m_document = std::move(document);
    m_info = info;
    m_pages.clear();
    layoutPages();
    updateVisiblePages();
    updatePageLine();
}

int PdfPreviewPage::renderWidth() const
{
    return std::max(1, int(std::round((m_canvas->width() - 2 * kMargin) * devicePixelRatioF())));
}

void PdfPreviewPage::layoutPages()
{
    const QSize outer = size();
    m_scroll->setGeometry(0, 0, outer.width(), outer.height());
    const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
    const int width = std::max(1, outer.width() - scrollBar);
    const double pageWidth = std::max(1, width - 2 * kMargin);
    m_tops.assign(size_t(m_info.pageCount) + 1, 0);
    double y = kMargin;
    const double widest = m_info.pageSizes.isEmpty() ? 612 : std::max_element(m_info.pageSizes.cbegin(), m_info.pageSizes.cend(),
                                                                                [](const QSizeF &a, const QSizeF &b) { return a.width() < b.width(); })->width();
    m_scale = pageWidth / std::max(1.0, widest);
    for (int index = 0; index < m_info.pageCount; ++index) {
        m_tops[size_t(index)] = y;
        y += std::max(1.0, m_info.pageSizes.at(index).height() * m_scale) + kGap;
    }
    m_tops[size_t(m_info.pageCount)] = y;
    m_canvas->resize(width, int(std::ceil(y)));
    const QSize line = m_pageLine->sizeHint();
    m_pageLine->setGeometry((outer.width() - line.width()) / 2, outer.height() - line.height() - 8, line.width(), line.height());
    m_pageLine->raise();
}

QRect PdfPreviewPage::pageRect(int index) const
{
    if (index < 0 || index >= m_info.pageCount)
        return {};
    const QSizeF points = m_info.pageSizes.at(index);
    const int width = int(std::round(points.width() * m_scale));
    const int left = (m_canvas->width() - width) / 2;
    const int top = int(std::round(m_tops[size_t(index)]));
    const int bottom = int(std::round(m_tops[size_t(index) + 1] - kGap));
    return QRect(left, top, width, std::max(1, bottom - top));
}

int PdfPreviewPage::pageAt(double y) const
{
    if (m_info.pageCount <= 0)
        return -1;
    const auto found = std::upper_bound(m_tops.begin(), m_tops.begin() + m_info.pageCount, y);
    return std::clamp(int(found - m_tops.begin()) - 1, 0, m_info.pageCount - 1);
}

void PdfPreviewPage::updateVisiblePages()
{
    if (!m_document || m_info.pageCount <= 0)
        return;
    const int top = m_scroll->verticalScrollBar()->value();
    const int bottom = top + std::max(1, m_scroll->viewport()->height());
    const int first = pageAt(top);
    const int last = std::min(m_info.pageCount - 1, pageAt(bottom) + 1); // one page ahead
    const int width = renderWidth();
    // Scrolled away before drawn: cancelled, and asked again should it come back.
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        PageState &page = it->second;
        const bool wanted = it->first >= first && it->first <= last;
        if (!wanted && page.pending) {
            page.token.cancel();
            page.pending = false;
        }
        if (!wanted && page.image.isNull() && !page.failed)
            it = m_pages.erase(it);
        else
            ++it;
    }
    for (int index = first; index <= last; ++index) {
        PageState &page = m_pages[index];
        if (page.pending || page.failed || (!page.image.isNull() && page.width == width))
            continue;
        page.pending = true;
        page.token = platform::CancelToken();
        ++m_renderRequests;
        const platform::CancelToken token = page.token;
        platform::whenFinished(m_document->render(index, width, token), this, [this, index, width, token](const std::expected<QImage, PreviewFailure> &result) {
            if (token.isCancelled())
                return;
            const auto found = m_pages.find(index);
            if (found == m_pages.end() || !(found->second.token == token))
                return;
            PageState &page = found->second;
            page.pending = false;
            if (result) {
                page.image = *result;
                page.width = width;
                page.failed = false;
            } else if (result.error() == PreviewFailure::unreadable) {
                page.image = QImage();
                page.failed = true;
            }
            m_canvas->update(pageRect(index));
        });
    }
}

void PdfPreviewPage::updatePageLine()
{
    if (m_info.pageCount <= 0) {
        m_pageLine->hide();
        return;
    }
    const int top = m_scroll->verticalScrollBar()->value();
    m_pageLine->setText(PreviewContent::pageLine(pageAt(top + kGap) + 1, m_info.pageCount));
    m_pageLine->show();
    const QSize line = m_pageLine->sizeHint();
    m_pageLine->setGeometry((width() - line.width()) / 2, height() - line.height() - 8, line.width(), line.height());
}

QString PdfPreviewPage::pageLineText() const
{
    return m_pageLine->text();
}

int PdfPreviewPage::renderedPages() const
{
    return int(std::count_if(m_pages.begin(), m_pages.end(), [](const auto &entry) { return !entry.second.image.isNull(); }));
}

bool PdfPreviewPage::pageFailed(int index) const
{
    const auto found = m_pages.find(index);
    return found != m_pages.end() && found->second.failed;
}

QImage PdfPreviewPage::pageImage(int index) const
{
    const auto found = m_pages.find(index);
    return found != m_pages.end() ? found->second.image : QImage();
}

void PdfPreviewPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPages();
    updateVisiblePages();
    updatePageLine();
}

} // namespace wf
