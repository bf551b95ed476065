#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace wf::platform {

/// The progress of a file operation that some process publishes for a file (a download by the
/// cloud provider, a copy by another application), as the cloud probe hands it over.
///
/// Thread-safe: the publisher changes the values on a thread of its own, readers take a copy.
/// Always owned by a shared_ptr (observations hold it weakly).
class PublishedProgress : public std::enable_shared_from_this<PublishedProgress>
{
public:
    /// `kind` of a progress that counts a file's bytes.
    static constexpr char kKindFile[] = "file";
    /// `fileOperationKind` of a progress that brings a file's content down.
    static constexpr char kFileOperationDownloading[] = "downloading";

    struct Values {
        double fractionCompleted = 0.0;
        qint64 totalUnitCount = 0; ///< 0 or less while the total is not known
        std::optional<QString> kind;
        std::optional<QString> fileOperationKind;

        friend bool operator==(const Values &, const Values &) = default;
    };

    PublishedProgress();
    explicit PublishedProgress(Values values);

    Values values() const;

    /// Replaces the values. When the completed fraction changed, every fraction observer is
    /// called, on the calling thread, before this returns.
    void setValues(const Values &values);

    /// Ends an observation when the last copy of it is destroyed.
    using Observation = std::shared_ptr<void>;
    /// Calls `changed` after every change of the completed fraction until the returned
    /// observation is destroyed. Ending it waits for a call under way on another thread, so
    /// once it has ended no call runs or starts and what `changed` captured may go; it may
    /// also end from inside `changed`. `changed` runs on the publisher's thread and should
    /// only hand the news on (never wait for a thread that ends observations). The progress
    /// must be owned by a shared_ptr.
    [[nodiscard]] Observation observeFractionCompleted(std::function<void()> changed);

private:
    struct Observer;

    mutable std::mutex m_lock;
    Values m_values;
    std::uint64_t m_nextObserver = 0;
    std::map<std::uint64_t, std::shared_ptr<Observer>> m_observers;
};

} // namespace wf::platform
