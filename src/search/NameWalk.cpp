#include "search/NameWalk.h"

#include "model/BulkDirectoryReader.h"
#include "model/FileItemReader.h"
#include "platform/Paths.h"

#include <algorithm>
#include <chrono>

namespace wf {

namespace {

constexpr std::chrono::milliseconds kProgressInterval{200};

bool isAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

QString NameWalk::folded(const QString &name)
{
    if (isAscii(name))
        return name.toLower();
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            bare += c;
    }
    return bare.toLower();
}

void NameWalk::run(const CancelFlag &cancel, const Progress &progress) const
{
    QStringList want;
    for (const QString &word : wanted)
        want << folded(word);
    QStringList avoid;
    for (const QString &word : unwanted)
        avoid << folded(word);
    auto matches = [&](const QString &name) {
        const QString text = folded(name);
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
        QString path = root;
        if (!folder.empty())
            path = platform::appendingPathComponent(path, platform::pathFromNative(folder.data(), qsizetype(folder.size())));
        path = platform::appendingPathComponent(path, platform::pathFromNative(entry.name.data(), qsizetype(entry.name.size())));
        if (found.items.size() < limit) {
            const std::optional<FileItem> item = FileItemReader::fromUrl(platform::fileUrl(path));
            if (!item)
                return true; // gone meanwhile
            found.items.append(*item);
        }
        ++found.total;
        const auto now = std::chrono::steady_clock::now();
        if (found.total != reported && now - lastReport >= kProgressInterval) {
            progress(found);
            reported = found.total;
            lastReport = now;
        }
        return true;
    });
    if (cancel.isSet())
        return;
    found.isFinished = true;
    progress(found);
}

} // namespace wf
