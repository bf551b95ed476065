/*
 * Turns a query into wanted and unwanted words, then walks a folder's tree on the calling thread
 * and tests each entry's name against such words. run() takes its words from the object's own
 * lists and folds them once before the walk. A single Found grows during the walk and is passed to
 * every progress call, so each report also holds the earlier matches.
 */
#include "search/NameWalk.h"

#include "model/BulkDirectoryReader.h"
#include "model/FileItemReader.h"
#include "platform/Paths.h"
#include "platform/TextEquality.h"

#include <algorithm>
#include <chrono>

namespace wf {

namespace {

constexpr std::chrono::milliseconds kProgressInterval{200};

bool isNameWord(const SearchQuery &term)
{
    return term.which == SearchQuery::Case::text || term.which == SearchQuery::Case::name;
}

} // namespace

NameWalk::Words NameWalk::Words::of(const SearchQuery &query)
{
    Words words;
    // A `not` counts only when its operand is itself a text or name term; the operand is read
    // after the case check, and a `not` must have one.
    for (const SearchQuery &term : query.topLevelTerms()) {
        if (isNameWord(term))
            words.wanted << term.value;
        else if (term.which == SearchQuery::Case::not_ && isNameWord(term.operands.constFirst()))
            words.unwanted << term.operands.constFirst().value;
    }
    return words;
}

void NameWalk::run(const CancelFlag &cancel, const Progress &progress) const
{
    QStringList want;
    for (const QString &word : wanted)
        want << platform::foldedText(word);
    QStringList avoid;
    for (const QString &word : unwanted)
        avoid << platform::foldedText(word);
    // With no wanted words, every name free of the unwanted ones matches, since all_of is true for
    // an empty list.
    auto matches = [&](const QString &name) {
        const QString text = platform::foldedText(name);
        return std::all_of(want.begin(), want.end(), [&](const QString &w) { return text.contains(w); })
            && std::none_of(avoid.begin(), avoid.end(), [&](const QString &w) { return text.contains(w); });
    };

    Found found;
    int reported = -1;
    auto lastReport = std::chrono::steady_clock::now();
    BulkDirectoryReader reader;
    BulkDirectoryReader::WalkOptions options;
    options.skipHidden = !showHidden;
    reader.walkWithPaths(root, options, [&](const std::string &folder, const BulkDirectoryReader::Entry &entry) {
        if (cancel.isSet())
            return false;
        const QString name = entry.displayName();
        if (!matches(name))
            return true;
        // The folder is relative to root, and empty for entries directly in it.
        QString path = root;
        if (!folder.empty())
            path = platform::appendingPathComponent(path, platform::pathFromNative(folder.data(), qsizetype(folder.size())));
        path = platform::appendingPathComponent(path, platform::pathFromNative(entry.name.data(), qsizetype(entry.name.size())));
        // Past the limit a match only raises the total and its item is not read: with a limit of
        // 500, the 501st leaves 500 items and a total of 501.
        if (found.items.size() < limit) {
            const std::optional<FileItem> item = FileItemReader::fromUrl(platform::fileUrl(path));
            if (!item)
                return true; // gone meanwhile
            found.items.append(*item);
        }
        ++found.total;
        const auto now = std::chrono::steady_clock::now();
        // Checked only when a match arrives, so matches held back by the interval wait for a later
        // match or the final report.
        if (found.total != reported && now - lastReport >= kProgressInterval) {
            progress(found);
            reported = found.total;
            lastReport = now;
        }
        return true;
    });
    // A cancelled walk also ends up here; without this check it would be reported as finished.
    if (cancel.isSet())
        return;
    found.isFinished = true;
    progress(found);
}

} // namespace wf
