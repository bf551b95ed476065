#pragma once

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf::platform {

/// Lets the person choose folders with the desktop's own file dialog, never blocking.
///
/// This layer has no widgets: the UI installs the presenter at start (window-modal file
/// dialogs opened with open()), and tests install an answerer that answers with fixed folders.
/// Every answer arrives later than the call, on the GUI thread; a cancel is no folder. GUI
/// thread.
class FileChooser : public QObject
{
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString message;
        QString acceptText;        ///< the confirm button's text; empty: the dialog's own
        std::optional<QUrl> startFolder;
        bool canCreateFolders = true;
        bool multiple = false;     ///< more than one folder may be chosen
        /// The window the dialog is modal to (a QWidget, held as QObject); none: the
        /// application's active window.
        QPointer<QObject> window;
    };
    /// Hands the chosen folders back; empty for a cancel.
    using Reply = std::function<void(const QList<QUrl> &)>;
    using Presenter = std::function<void(const Options &, Reply)>;
    /// Answers a request at once with what it returns (tests).
    using Answerer = std::function<QList<QUrl>(const Options &)>;

    static FileChooser &shared();

    void setPresenter(Presenter presenter);
    void setAnswererForTesting(Answerer answerer);

    /// One folder, or none when the person cancels.
    QFuture<std::optional<QUrl>> chooseFolder(Options options);
    /// The folders chosen, in the dialog's order; empty when the person cancels.
    QFuture<QList<QUrl>> chooseFolders(Options options);

    /// Every request made since the last clearRequests() (tests).
    QList<Options> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    FileChooser() = default;
    void ask(const Options &options, Reply reply);

    Presenter m_presenter;
    Answerer m_answerer;
    QList<Options> m_requests;
};

} // namespace wf::platform
