#pragma once

#include "model/FileItem.h"
#include "search/MetadataPredicate.h"
#include "search/SearchOptions.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace wf {

struct FileIdentityDedupe;

/// One search that reads what files hold: their text, tags, authors and birth times, besides
/// their names, kinds, sizes and dates. The search run starts one for the searches the
/// file-name index cannot answer alone.
///
/// It looks at every row of the index's snapshot (the whole computer), at the rows below a
/// scope folder the index has walked, or else walks the scope (the home folder when there is
/// no snapshot). A row is tested on what the index holds first; only a row that passes those
/// tests is opened, on up to 8 threads of the search's own job. Records of the files that pass
/// are read fresh (with their resolved paths) while gathering, so no call of this class touches
/// the disk on the GUI thread.
///
/// Gathering always ends, with what was found (possibly nothing): then the records are sorted
/// newest modification first, isGathering() turns false and the ready callback runs once.
/// While it gathers, the progress callback runs at most every 0.5 s when more was found.
/// Neither comes after stop() or the search's destruction, which stops it.
///
/// GUI thread. Virtual so that the search run's tests can script one.
class SpotlightSearch : public QObject
{
    Q_OBJECT
public:
    /// One file found: its fresh record and its path with the links resolved (as written
    /// below a network mount, where nothing is resolved).
    struct Record {
        FileItem item;
        QString resolvedPath;
        friend bool operator==(const Record &, const Record &) = default;
    };
    using Callback = std::function<void()>;

    static constexpr std::chrono::milliseconds kProgressInterval{500};
    static constexpr qint64 kMaxTextBytes = 16 * 1024 * 1024;

    /// Starts gathering at once (after the index's snapshot, which the front may make it wait
    /// for). `batchSize` is the most records one nextBatch() gives.
    SpotlightSearch(const QString &text, const std::optional<QUrl> &scope, const SearchOptions &options, int batchSize,
                    Callback onReady);
    ~SpotlightSearch() override;

    /// The whole condition of a search: the query text (a name test when it parses to no
    /// query), then the kinds, the extensions, the tags, the date window and the size bounds,
    /// joined by `and`; every file without any of them. Pure.
    static MetadataPredicate makePredicate(const QString &text, const SearchOptions &options);
    /// One tag test per tag, in the set's order. Pure.
    static QList<MetadataPredicate> tagPredicates(const QSet<QString> &tags);

    virtual bool isGathering() const;
    /// How many files were found: growing while gathering, then fixed.
    virtual int resultCount() const;
    /// How many found records the batches have read so far.
    virtual int cursor() const;
    /// The next records after the cursor, at most `batchSize`: each file once (by its resolved
    /// path), hidden names only when the options include hidden files, and only the scope's
    /// own children when the options ask for them. Empty while gathering and after the last.
    virtual QList<Record> nextRecords();
    QList<FileItem> nextBatch();
    /// Ends the search at once: the work still running is told to stop and nothing more
    /// comes from it. Waits for nothing.
    virtual void stop();

    /// Called on the GUI thread at most every 0.5 s while gathering, when more was found.
    void setOnProgress(Callback onProgress);
    /// The newest `limit` records found so far, filtered as nextRecords() filters.
    virtual QList<Record> gatheredSoFar(int limit) const;

    /// Runs before each file is tested, on the worker thread, with its path (tests slow the
    /// reads down). Install while no search runs.
    static void setBeforeReadHookForTesting(std::function<void(const QString &path)> hook);
    /// The programs that read a PDF's text and its facts, and how long one may run (empty
    /// programs: found on the PATH; a zero limit: 10 s).
    static void setToolsForTesting(const QString &pdfToText, const QString &pdfInfo, std::chrono::milliseconds limit);

    struct Gathering;
    struct Plan;

protected:
    /// A search that starts nothing (scripted searches of tests).
    SpotlightSearch();
    /// Whether a record passes the batches' filters, recording it in `dedupe`.
    bool keeps(const Record &record, FileIdentityDedupe &dedupe, int index) const;
    /// The end of gathering, on the GUI thread: only the first call does anything.
    void finishGathering();

    std::optional<QUrl> m_scope;
    SearchOptions m_options;
    int m_batchSize = 0;
    Callback m_onReady;
    Callback m_onProgress;

private:
    void progressTick();

    std::shared_ptr<Gathering> m_gathering;
    std::vector<Record> m_records;
    std::unique_ptr<FileIdentityDedupe> m_dedupe;
    int m_cursor = 0;
    bool m_isGathering = true;
    QTimer *m_progressTimer = nullptr;
    QElapsedTimer m_sinceProgress;
    quint64 m_progressedVersion = 0;
};

} // namespace wf
