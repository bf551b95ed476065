#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace wf {

/// Whether two names that differ only in letter case name two items in a folder, found by
/// experiment: an empty probe file with a lower-case name is made and looked up upper-cased.
/// Unknown (nothing) counts as not case-sensitive for callers that need a yes or a no.
///
/// The probe writes into the folder, so it blocks on its disk: never on the GUI thread for a
/// path that may be remote. Any thread; the cache sits behind a mutex.
class CaseSensitivityProbe
{
public:
    /// The probe file's name begins so, followed by a lower-case UUID.
    static constexpr char kProbePrefix[] = ".wrenfold-case-";

    /// The answer for a folder, cached per canonical path for the life of the process (unknown
    /// included). Where no probe file can be made, the volume answers: a folder with the
    /// casefold attribute is not case-sensitive, else the file system's type decides.
    static std::optional<bool> isCaseSensitive(const QString &folder);
    /// The answer by experiment, without the cache; unknown where no probe file can be made.
    static std::optional<bool> probe(const QString &folder);
    /// The answer of the volume holding a folder, without writing anything.
    static std::optional<bool> volumeAnswer(const QString &folder);

    /// Makes an empty file exclusively; 0 or the errno value. Tests replace it with one that
    /// fails; an empty function goes back to the system's.
    using CreateFile = std::function<int(const QByteArray &path)>;
    static void setCreateFile(CreateFile create);
};

} // namespace wf
