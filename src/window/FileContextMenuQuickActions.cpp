// The file menu's Quick Actions submenu: an image's conversions and resizes, and the combining
// of the PDF documents among the targets, each run by QuickActionsService.

#include "window/FileContextMenuModel.h"

#include "browser/BrowserState.h"
#include "inspect/ImageMetadata.h"
#include "model/locations/LocationPredicates.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"
#include "window/QuickActionsService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

namespace wf {

namespace {

using Row = FileContextMenuRow;
using Action = Row::Action;
using Format = QuickActionsService::ImageFormat;

// Uses the class's translation context, so that strings of these free functions are found beside
// those of the class.
QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("FileContextMenuModel", text, comment);
}

// Long edges in pixels, in the order in which the menu lists them.
constexpr int kSizes[] = {640, 1280, 1920, 2560};

/// The long edge of the picture at `url` as its file declares it; none when that is not known
/// (a remote or network location, whose disk may hang, or a file the readers do not know).
/// Reads the file's properties only.
std::optional<int> longEdge(const QUrl &url)
{
    // This test has to come before the read below, which is what would touch a slow disk.
    if (!url.isLocalFile() || isRemoteOrNetworkMount(url))
        return std::nullopt;
    const std::optional<ImageMetadata> metadata = ImageMetadata::read(url);
    if (!metadata || metadata->pixelWidth <= 0 || metadata->pixelHeight <= 0)
        return std::nullopt;
    // Orientation does not matter: 4000 by 3000 and 3000 by 4000 both give 4000.
    return std::max(metadata->pixelWidth, metadata->pixelHeight);
}

} // namespace

// Decides whether there is a submenu at all, and leaves its items to `quickActionItems()`. The
// image part looks at the clicked item only, the PDF part at all the targets, so a click on a
// picture selected along with two PDFs offers both.
std::optional<Row::Submenu> FileContextMenuModel::quickActionsSubmenu(const FileItem &item, const QList<QUrl> &targets,
                                                                      BrowserState *state, const std::function<void()> &dismiss)
{
    // Content only in the cloud has nothing here to transform.
    if (item.isCloudEvicted.value_or(false))
        return std::nullopt;
    const bool isImage = item.utType && item.utType->startsWith(QLatin1String("image/"));
    QList<QUrl> pdfs;
    if (state) {
        // PDFs are picked from the pane's listing, because the targets are bare URLs without a
        // type. They come out in listing order, and without a `state` there are none.
        const QSet<QUrl> wanted(targets.cbegin(), targets.cend());
        for (const FileItem &listed : state->items()) {
            if (wanted.contains(listed.url) && listed.utType == u"application/pdf")
                pdfs << listed.url;
        }
    }
    // An image is enough by itself; without one it takes two PDFs, as one alone leaves nothing to
    // combine.
    if (!isImage && pdfs.size() < 2)
        return std::nullopt;
    Row::Submenu submenu;
    submenu.id = QStringLiteral("quick-actions");
    submenu.title = tr("Quick Actions", "Context menu submenu for native file transforms");
    submenu.symbol = QStringLiteral("wand.and.stars");
    const QPointer<BrowserState> pane = state;
    // The items are built only when this is called, which puts off the reading of the picture's
    // size in `longEdge()`. The captures are copies, and the pane is a guarded pointer that turns
    // null if the pane goes first.
    submenu.buildItems = [isImage, item, pane, pdfs, dismiss] {
        return quickActionItems(isImage, item, pane, pdfs.size() >= 2, pdfs, dismiss);
    };
    return submenu;
}

QList<Row::SubmenuItem> FileContextMenuModel::quickActionItems(bool isImage, const FileItem &item, BrowserState *state,
                                                               bool combinesPDFs, const QList<QUrl> &pdfs,
                                                               const std::function<void()> &dismiss)
{
    const QPointer<BrowserState> pane = state;
    QList<Row::SubmenuItem> items;
    if (isImage) {
        const QUrl source = item.url;
        for (const Format format : {Format::png, Format::jpeg, Format::heic, Format::tiff}) {
            // The format the picture already has is left out: a PNG is offered JPEG, HEIC and
            // TIFF.
            if (item.utType && QuickActionsService::isFormat(*item.utType, format))
                continue;
            const QString name = QuickActionsService::name(format);
            items << Action::make(QStringLiteral("qa-convert-") + name,
                                  tr("Convert to %1", "Quick action: convert an image to a format").arg(name.toUpper()),
                                  QStringLiteral("arrow.triangle.2.circlepath"), [dismiss, source, format, pane] {
                                      // `dismiss` is used as it was passed in and may be empty,
                                      // hence the test.
                                      if (dismiss)
                                          dismiss();
                                      const QUrl output = QuickActionsService::convertedImageURL(source, format);
                                      // The conversion writes to the path that `run` hands it, not
                                      // to `output`, so the closure must use `destination`.
                                      QuickActionsService::run(output, pane, [source, format](const QString &destination) {
                                          return QuickActionsService::convertImage(source, platform::fileUrl(destination), format);
                                      });
                                  });
        }
        // A resize only ever makes the picture smaller: one that would enlarge it is not offered.
        const std::optional<int> edge = longEdge(source);
        // With an unknown edge every size is offered. A picture of 1920 by 1080 gets 640 and 1280
        // but not 1920, as an equal size is left out too; one of 600 by 400 gets none, and then no
        // separator either.
        QList<int> sizes;
        for (const int size : kSizes) {
            if (!edge || size < *edge)
                sizes << size;
        }
        if (!sizes.isEmpty())
            items << Row::Separator{QStringLiteral("qa-div-resize")};
        for (const int size : std::as_const(sizes)) {
            items << Action::make(QStringLiteral("qa-resize-%1").arg(size),
                                  tr("Resize to %1px", "Quick action: resize an image's long edge").arg(size),
                                  QStringLiteral("arrow.down.right.and.arrow.up.left"), [dismiss, source, size, pane] {
                                      if (dismiss)
                                          dismiss();
                                      // The output's name is worked out at the click, not when the
                                      // submenu is built.
                                      const QUrl output = QuickActionsService::resizedImageURL(source, size);
                                      QuickActionsService::run(output, pane, [source, size](const QString &destination) {
                                          return QuickActionsService::resizeImage(source, platform::fileUrl(destination), size);
                                      });
                                  });
        }
        // The separator is needed only below image items; in a submenu for PDFs alone, Combine
        // comes first.
        if (combinesPDFs)
            items << Row::Separator{QStringLiteral("qa-div-pdf")};
    }
    if (combinesPDFs) {
        items << Action::make(QStringLiteral("qa-combine-pdf"),
                              //: Quick action: merge selected PDFs into one
                              platform::countedText("FileContextMenuModel", "Combine %n PDFs", "Combine 1 PDF", pdfs.size()),
                              QStringLiteral("doc.on.doc"), [dismiss, pdfs, pane] {
                                  if (dismiss)
                                      dismiss();
                                  // `first()` below needs a list that is not empty.
                                  if (pdfs.isEmpty())
                                      return;
                                  // The combined file goes to the folder of the first PDF in
                                  // listing order, even if the others lie elsewhere.
                                  const QUrl folder = platform::fileUrl(platform::deletingLastPathComponent(platform::localPathOrEmpty(pdfs.first())));
                                  QuickActionsService::run(QuickActionsService::combinedPDFURL(folder), pane,
                                                           [pdfs](const QString &destination) {
                                                               return QuickActionsService::combinePDFs(pdfs, platform::fileUrl(destination));
                                                           });
                              });
    }
    return items;
}

} // namespace wf
