// The batch rename sheet's preview while a person types: 10,000 names in one folder with its
// snapshot (the folder's 10,000 entries keyed once, as the sheet does when the read comes back),
// and one recomputation of the rows and both counts for each keystroke of "IMG_1" into Find
// (BatchRenamePreview::rows, conflictCount, changedCount on the GUI thread). Against Perl's
// `rename -n 's/IMG_1/Trip/' -- *` over the same 10,000 names, in the same run (median of three).
//   one recomputation ≤ 0.1 × rename -n, so that typing stays smooth
//
//   bench_batch_rename_preview [folder for the temp tree]   (default: the current folder)

#include "BenchServices.h"
#include "BenchTiming.h"
#include "CopyTrees.h"
#include "platform/Paths.h"
#include "rules/BatchRenamePreview.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace wf;
using namespace wf::bench;

namespace {

constexpr int kFiles = 10000;

/// Camera names as they come, unpadded: "IMG_1" finds a ninth of them (IMG_1, IMG_10…, IMG_1999).
QString numbered(int i) { return QStringLiteral("IMG_%1.jpg").arg(i); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchServices services;
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    if (QStandardPaths::findExecutable(QStringLiteral("rename")).isEmpty()) {
        std::fprintf(stderr, "needs Perl's rename (Debian package rename)\n");
        return 1;
    }
    QTemporaryDir scratch(base + QStringLiteral("/wf-bench-rename-preview-XXXXXX"));
    if (!scratch.isValid())
        return 1;
    const QString folder = platform::canonicalPath(scratch.path());
    if (!writeEmptyFiles(folder, kFiles, numbered)) {
        std::fprintf(stderr, "could not make the tree\n");
        return 1;
    }

    QList<QUrl> urls;
    for (int i = 0; i < kFiles; ++i)
        urls.append(platform::fileUrl(folder + u'/' + numbered(i)));
    const QList<BatchRenamePreview::Item> items = BatchRenamePreview::items(urls, {});
    const BatchRenamePreview::Folders folders = BatchRenamePreview::keyed(BatchRenamePreview::read({folder}), {});

    const QString typed = QStringLiteral("IMG_1");
    std::vector<double> keystroke, peer;
    qsizetype conflicts = 0, changed = 0;
    for (int run = 0; run < 3; ++run) {
        BatchRename::Options options;
        options.replaceWith = QStringLiteral("Trip");
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            options.find = typed.left(length);
            QElapsedTimer timer;
            timer.start();
            const QList<BatchRenamePreview::Row> rows = BatchRenamePreview::rows(items, options, folders);
            conflicts = BatchRenamePreview::conflictCount(rows);
            changed = BatchRenamePreview::changedCount(rows);
            keystroke.push_back(msSince(timer));
        }
        peer.push_back(timeShell(QStringLiteral("cd %1 && rename -n 's/IMG_1/Trip/' -- * >/dev/null").arg(shellQuoted(folder))));
    }
    const double ours = median(keystroke);
    const double theirs = median(peer);
    std::printf("one keystroke, 10,000 names   wrenfold %7.1f ms   rename -n %7.1f ms   ratio %.3f (target ≤ 0.10) %s\n", ours,
                theirs, ours / theirs, ours / theirs <= 0.10 ? "ok" : "OVER");
    std::printf("after \"IMG_1\": %lld changed, %lld conflicts\n", qint64(changed), qint64(conflicts));
    return 0;
}
