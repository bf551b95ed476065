/*
 * Turns an activity entry and its receipt into a PDF and saves it where the person chooses. The
 * content is first laid out as a flat list of styled lines, which render() then measures, cuts to
 * width and paints page by page into a byte array. exportReceipt() drives the whole: it asks for a
 * place, looks up the paper, then renders and writes on a worker thread. An empty byte array is
 * the one sign of failure that render() gives, and the export checks for it before it opens the
 * file.
 */
#include "activity/ActivityReceiptPDF.h"

#include "activity/ActivityEntryTexts.h"
#include "activity/ActivityPlaceTexts.h"
#include "activity/ActivityReceiptTexts.h"
#include "platform/Beep.h"
#include "platform/FileChooser.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QSaveFile>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <QCoro/QCoroFuture>

#include <atomic>

#include <langinfo.h>

namespace wf::ActivityReceiptPDF {

namespace {

class PdfTexts
{
    Q_DECLARE_TR_FUNCTIONS(ActivityReceiptPDF)
};

constexpr qreal kMargin = 48;
// Atomic because the setter and render() may run on different threads.
std::atomic<bool> g_renderFails{false};

const QColor kBlack(0, 0, 0);
const QColor kGrey = QColor::fromRgbF(0.4f, 0.4f, 0.4f);
const QColor kFailure = QColor::fromRgbF(0.75f, 0.35f, 0.0f);

/// One line of the document, or a row of the table when it has cells.
struct Line {
    // Drawn only when `cells` is empty; a table row leaves it blank.
    QString text;
    QStringList cells;
    qreal size = 11;
    QFont::Weight weight = QFont::Normal;
    QColor color = kBlack;
    qreal spacingAfter = 2;
};

// Builds the document from top to bottom; the order of the appends is the order on paper. Nothing
// is measured here, so page breaks and cutting stay with render().
QList<Line> documentLines(const ActivityEntry &entry, const ActivityReceipt &receipt)
{
    // Names, paths and failure reasons come from outside the program, so the ones added here
    // directly go through this before they are drawn.
    const auto safe = [](const QString &text) { return activityDisplaySafe(platform::displayText(text)); };
    QList<Line> lines;
    lines.append({entry.summary(), {}, 17, QFont::Bold, kBlack, 2});
    const QLocale locale;
    const QDateTime finished = receipt.finished.toLocalTime();
    lines.append({safe(receipt.source) + QStringLiteral(" \u00B7 ") + locale.toString(finished.date(), QLocale::LongFormat) + u' '
                      + locale.toString(finished.time(), QLocale::ShortFormat),
                  {}, 11, QFont::Normal, kGrey, 14});
    lines.append({ActivityReceiptTexts::countsText(receipt), {}, 13, QFont::DemiBold, kBlack, 2});
    lines.append({ActivityReceiptTexts::verdict(receipt, entry.failedItems()).text, {}, 13, QFont::DemiBold, kBlack, 6});
    for (const QString &detail : ActivityReceiptTexts::detailLines(receipt))
        lines.append({detail, {}, 11, QFont::Normal, kGrey, 2});
    // An empty text still takes its font's height plus the spacing after it, which makes this line
    // a vertical gap.
    lines.append({QString(), {}, 6, QFont::Normal, kBlack, 4});
    //: Activity receipt PDF: the heading of the folders that received a copy
    lines.append({PdfTexts::tr("Copies"), {}, 11, QFont::DemiBold, kBlack, 2});
    for (const QString &destination : receipt.destinations)
        lines.append({safe(destination), {}, 11, QFont::Normal, kBlack, 2});
    lines.append({QString(), {}, 6, QFont::Normal, kBlack, 4});
    //: Activity receipt PDF: the table's columns
    lines.append({QString(), {PdfTexts::tr("Name"), PdfTexts::tr("Result"), PdfTexts::tr("Folder")}, 10, QFont::DemiBold, kGrey, 4});
    //: Activity receipt PDF: a file of an offload, proven; of an import, arrived
    const QString done = receipt.safeToFormat ? PdfTexts::tr("Verified") : PdfTexts::tr("Arrived");
    // A failed item shows its own reason in place of the common result word, and in the failure
    // colour. The folder is the parent of where the item went, or a dash when it has no
    // destination.
    for (const ActivityItem &item : entry.items) {
        const QString folder = item.to ? safe(platform::deletingLastPathComponent(*item.to)) : QStringLiteral("—");
        lines.append({QString(), {safe(item.name), item.failed ? safe(*item.failed) : done, folder}, 10, QFont::Normal,
                      item.failed ? kFailure : kBlack, 1});
    }
    lines.append({QString(), {}, 6, QFont::Normal, kBlack, 4});
    //: Activity receipt PDF: its last line
    lines.append({PdfTexts::tr("Made by Wrenfold"), {}, 9, QFont::Normal, kGrey, 4});
    return lines;
}

QFont fontOf(const Line &line)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(line.size);
    font.setWeight(line.weight);
    return font;
}

// Ignores case and outer spaces, so " A4 " finds A4. An unknown or empty name gives nullopt, which
// lets the caller go on to its next source.
std::optional<QPageSize> pageSizeNamed(QString name)
{
    name = name.trimmed().toLower();
    static const QList<std::pair<QString, QPageSize::PageSizeId>> known{
        {QStringLiteral("a4"), QPageSize::A4},         {QStringLiteral("letter"), QPageSize::Letter},
        {QStringLiteral("legal"), QPageSize::Legal},   {QStringLiteral("a3"), QPageSize::A3},
        {QStringLiteral("a5"), QPageSize::A5},         {QStringLiteral("b5"), QPageSize::B5},
        {QStringLiteral("executive"), QPageSize::Executive}, {QStringLiteral("tabloid"), QPageSize::Tabloid},
    };
    for (const auto &[text, id] : known) {
        if (text == name)
            return QPageSize(id);
    }
    return std::nullopt;
}

} // namespace

QPageSize personsPaperSize()
{
    // An unset variable reads as an empty string, matches no name and falls through to the file.
    if (const std::optional<QPageSize> fromEnvironment = pageSizeNamed(qEnvironmentVariable("PAPERSIZE")))
        return *fromEnvironment;
    QFile papersize(QStringLiteral("/etc/papersize"));
    if (papersize.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : papersize.readAll().split('\n')) {
            // Keeps what stands before the first space: "letter # office" gives "letter".
            const QByteArray word = line.trimmed().split(' ').value(0);
            if (word.isEmpty() || word.startsWith('#'))
                continue;
            if (const std::optional<QPageSize> named = pageSizeNamed(QString::fromLatin1(word)))
                return *named;
            // Only the first line that is neither blank nor a comment counts. If its name is
            // unknown, later lines are not tried and the locale decides.
            break;
        }
    }
    // glibc keeps the locale's paper in millimetres, as integers behind a pointer.
    const int width = int(reinterpret_cast<intptr_t>(nl_langinfo(_NL_PAPER_WIDTH)));
    const int height = int(reinterpret_cast<intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)));
    // Fuzzy matching turns rounded millimetres into a standard size: 216 × 279 becomes Letter,
    // which is really 215.9 × 279.4. A size that is not positive leaves A4.
    if (width > 0 && height > 0)
        return QPageSize(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageSize(QPageSize::A4);
}

void setRenderFailsForTesting(bool fails) { g_renderFails = fails; }

QByteArray render(const ActivityEntry &entry, const ActivityReceipt &receipt, const QPageSize &pageSize)
{
    if (g_renderFails)
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    {
        // The writer and painter live in this inner block, so both are gone before `bytes` is
        // returned. The painter is declared second and therefore destroyed first, while its device
        // still exists.
        QPdfWriter writer(&buffer);
        // One unit a point.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point));
        writer.setCreator(QStringLiteral("Wrenfold"));
        writer.setTitle(entry.summary());
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        // The area inside the margins, in points. The painter's origin is its top left corner, so
        // the drawing below starts at 0 and adds no margin.
        const QRectF page = writer.pageLayout().paintRectPoints();
        const qreal width = page.width();
        const qreal height = page.height();
        // Four edges for three columns. A4 leaves 499 points of width, so the columns start at 0,
        // about 225 and about 309, and the last ends at 499.
        const QList<qreal> columns{0, width * 0.45, width * 0.62, width};
        qreal y = 0;
        for (const Line &line : documentLines(entry, receipt)) {
            const QFont font = fontOf(line);
            // Measured on the writer (72 dpi), where it is drawn, not on the screen.
            const QFontMetricsF metrics(font, &writer);
            if (y + metrics.height() > height) {
                writer.newPage();
                y = 0;
            }
            painter.setFont(font);
            painter.setPen(line.color);
            // drawText() places text by its baseline, while `y` is the top of the line.
            const qreal baseline = y + metrics.ascent();
            if (line.cells.isEmpty()) {
                painter.drawText(QPointF(0, baseline), metrics.elidedText(line.text, Qt::ElideMiddle, width));
            } else {
                // Stops at three cells because the room of a cell needs the edge after it, and
                // `columns` has no fifth.
                for (qsizetype column = 0; column < line.cells.size() && column < 3; ++column) {
                    // A gap before the next column, so that cells never run into each other.
                    const qreal room = columns.at(column + 1) - columns.at(column) - (column < 2 ? 6 : 0);
                    painter.drawText(QPointF(columns.at(column), baseline), metrics.elidedText(line.cells.at(column), Qt::ElideMiddle, room));
                }
            }
            y += metrics.height() + line.spacingAfter;
        }
        // Ending the painter completes the PDF in the buffer, so it must come before the bytes are
        // used.
        painter.end();
    }
    return bytes;
}

// The parameters are taken by value because the coroutine suspends: a reference could outlive the
// caller's object by the time the dialog is answered.
QCoro::Task<> exportReceipt(ActivityEntry entry, QPointer<QObject> window)
{
    if (!entry.receipt)
        co_return;
    const ActivityReceipt receipt = *entry.receipt;
    platform::FileChooserOptions options;
    options.suggestedName = ActivityReceiptTexts::pdfFileName(receipt);
    //: the file type offered when a receipt is saved
    options.nameFilter = PdfTexts::tr("PDF documents (*.pdf)");
    options.window = window;
    QFuture<std::optional<QUrl>> choosing = platform::FileChooser::shared().chooseSaveLocation(options);
    const std::optional<QUrl> chosen = co_await choosing;
    if (!chosen)
        co_return;
    // Empty when the chosen URL has no local path. That is not treated as a cancel: the write
    // below then answers false and the person hears the beep.
    const std::optional<QString> path = platform::localPath(*chosen);
    const QPageSize paper = personsPaperSize();
    // Captures copies, so the worker shares no variables with the coroutine.
    const auto write = [entry, receipt, paper, path] {
        if (!path)
            return false;
        const QByteArray bytes = render(entry, receipt, paper);
        // Nothing made is nothing written: an empty file would replace whatever was there.
        if (bytes.isEmpty())
            return false;
        // The data goes to a temporary file that replaces the target only in commit(). Each
        // earlier return drops it and leaves an existing file as it was.
        QSaveFile file(*path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        return file.commit();
    };
    // Thousands of rows: never on the GUI thread (Qt 6 draws text on any thread).
    QFuture<bool> writing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), write);
    const bool written = co_await writing;
    if (!written)
        platform::beep();
}

} // namespace wf::ActivityReceiptPDF
