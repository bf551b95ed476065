#include "network/widgets/NetworkComputerDetail.h"

#include "app/AppState.h"

#include "network/widgets/NetworkComputerRow.h"
#include "network/widgets/NetworkPageParts.h"
#include "network/widgets/NetworkShareTile.h"
#include "operations/widgets/TransferGauges.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/RoundButton.h"
#include "ui/widgets/SymbolGlyph.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/NetworkModel.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

QString detailText(const char *source)
{
    return QCoreApplication::translate("NetworkComputerDetail", source);
}

/// Tiles laid out in as many columns as fit, each 170–230 px wide, 12 px apart; its height
/// follows its width.
class TileGrid : public QWidget
{
public:
    explicit TileGrid(QWidget *parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred); }

    void add(QWidget *tile) { m_tiles.append(tile); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int columns = NetworkComputerDetail::tileColumns(width).first;
        const int lines = (int(m_tiles.size()) + columns - 1) / columns;
        return lines == 0 ? 0 : lines * NetworkShareTile::kHeight + (lines - 1) * NetworkComputerDetail::kTileSpacing;
    }
    QSize sizeHint() const override { return {NetworkComputerDetail::kMaxWidth, heightForWidth(NetworkComputerDetail::kMaxWidth)}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const auto [columns, tileWidth] = NetworkComputerDetail::tileColumns(width());
        for (qsizetype i = 0; i < m_tiles.size(); ++i) {
            const int column = int(i) % columns;
            const int line = int(i) / columns;
            m_tiles.at(i)->setGeometry(column * (tileWidth + NetworkComputerDetail::kTileSpacing),
                                       line * (NetworkShareTile::kHeight + NetworkComputerDetail::kTileSpacing), tileWidth,
                                       NetworkShareTile::kHeight);
        }
    }

private:
    QList<QWidget *> m_tiles;
};

} // namespace

QString NetworkComputerDetail::statusLine(const NetworkComputer &computer)
{
    using Kind = NetworkComputer::Status::Kind;
    switch (computer.status.kind) {
    case Kind::connecting:
        //: Network page: a share of the computer is being mounted
        return detailText("Connecting…");
    case Kind::unavailable:
        //: Network page: the computer does not answer
        return detailText("Unavailable");
    case Kind::idle:
        //: Network page: nothing of the computer is mounted
        return detailText("Not connected");
    case Kind::connected: break;
    }
    //: Network page: mounted shares of all the computer's shares (plural-aware)
    return QCoreApplication::translate("NetworkComputerDetail", "%1 of %n shares connected", nullptr, int(computer.shares.size()))
        .arg(computer.status.count);
}

std::pair<int, int> NetworkComputerDetail::tileColumns(int width)
{
    const int columns = std::max(1, (width + kTileSpacing) / (kTileMin + kTileSpacing));
    const int tileWidth = std::min(kTileMax, std::max(kTileMin, (width - (columns - 1) * kTileSpacing) / columns));
    return {columns, tileWidth};
}

NetworkComputerDetail::NetworkComputerDetail(NetworkComputer computer, NetworkModel *model, bool asList, AppState *app,
                                             std::function<void()> reload, QWidget *parent)
    : QWidget(parent), m_computer(std::move(computer)), m_model(model), m_app(app), m_reload(std::move(reload))
{
    setObjectName(QStringLiteral("network.detail"));
    setMaximumWidth(kMaxWidth + 40);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(18);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *symbol = new SymbolGlyph(NetworkComputerRow::symbolOf(m_computer.kind), 34, [] { return ControlColors::secondary(); }, this);
    symbol->setFixedSize(34, 34);
    auto *symbolFrame = new QWidget(this);
    symbolFrame->setFixedSize(44, 44);
    symbol->setParent(symbolFrame);
    symbol->move(5, 5);
    header->addWidget(symbolFrame);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *name = networkPageLabel(m_computer.name, 17, QFont::Bold, false, this);
    name->setObjectName(QStringLiteral("network.computerName"));
    name->setWordWrap(true);
    titles->addWidget(name);
    QLabel *status = networkPageLabel(statusLine(m_computer), 12, QFont::Normal, true, this);
    status->setObjectName(QStringLiteral("network.status"));
    status->setWordWrap(true);
    titles->addWidget(status);
    header->addLayout(titles, 1);
    header->addSpacing(8);
    if (m_computer.connectedCount() > 0) {
        //: Network page: unmount every share of the computer
        auto *ejectAll = new PillStyleButton(detailText("Eject All"), PillButtonStyle{false, std::nullopt, true, false}, this);
        ejectAll->setObjectName(QStringLiteral("network.ejectAll"));
        connect(ejectAll, &QAbstractButton::clicked, this, [this] {
            if (m_model)
                m_model->ejectAll(m_computer, m_app.data());
        });
        header->addWidget(ejectAll);
    }
    //: Network page: the button with a computer's other commands
    auto *more = new NetworkRoundButton(QStringLiteral("ellipsis"), 13, 28, detailText("More"), this);
    more->setObjectName(QStringLiteral("network.more"));
    connect(more, &QAbstractButton::clicked, this, [this, more] {
        QMenu menu(this);
        //: Network page: sign in to the computer with a name and password
        menu.addAction(detailText("Connect As…"), this, [this] {
            if (m_model)
                m_model->setSignIn(m_computer);
        });
        //: Network page: search again and read the mounts again
        menu.addAction(detailText("Reload"), this, [this] { m_reload(); });
        menu.exec(more->mapToGlobal(QPoint(0, more->height())));
    });
    header->addWidget(more);
    column->addLayout(header);

    if (m_computer.shares.isEmpty()) {
        column->addWidget(makeEmptyShares(this));
    } else if (asList) {
        auto *rows = new QVBoxLayout;
        rows->setSpacing(0);
        for (const NetworkShareEntry &share : std::as_const(m_computer.shares))
            rows->addWidget(new NetworkShareRow({share, m_computer, m_model, m_app}, this));
        column->addLayout(rows);
    } else {
        auto *grid = new TileGrid(this);
        for (const NetworkShareEntry &share : std::as_const(m_computer.shares))
            grid->add(new NetworkShareTile({share, m_computer, m_model, m_app}, grid));
        column->addWidget(grid);
    }
    column->addStretch(1);
}

QWidget *NetworkComputerDetail::makeEmptyShares(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("network.noShares"));
    box->setMinimumHeight(220);
    auto *stack = new QVBoxLayout(box);
    stack->setSpacing(12);
    stack->setAlignment(Qt::AlignCenter);
    const auto centred = [stack](QWidget *widget) { stack->addWidget(widget, 0, Qt::AlignHCenter); };
    const auto tertiary = [] {
        QColor colour = ControlColors::secondary();
        colour.setAlphaF(colour.alphaF() * 0.6);
        return colour;
    };
    if (m_model && m_model->loading().contains(m_computer.id)) {
        auto *spinner = new SmallSpinner(box);
        centred(spinner);
        //: Network page: the computer's shares are being listed
        centred(networkPageLabel(detailText("Loading shared folders…"), 12, QFont::Normal, true, box));
    } else if (m_computer.status.kind == NetworkComputer::Status::Kind::unavailable) {
        centred(new SymbolGlyph(QStringLiteral("wifi.exclamationmark"), 30, tertiary, box));
        //: Network page: the computer does not answer
        centred(networkPageLabel(detailText("This computer is not answering."), 13, QFont::Normal, true, box));
        //: Network page: search for the computer again
        auto *again = new PillStyleButton(detailText("Try Again"), PillButtonStyle{false, std::nullopt, true, false}, box);
        again->setObjectName(QStringLiteral("network.tryAgain"));
        connect(again, &QAbstractButton::clicked, this, [this] { m_reload(); });
        centred(again);
    } else {
        centred(new SymbolGlyph(QStringLiteral("folder.badge.questionmark"), 30, tertiary, box));
        //: Network page: the computer lists no shared folders
        centred(networkPageLabel(detailText("No shared folders to show."), 13, QFont::Normal, true, box));
        //: Network page: sign in to the computer to see its shares
        auto *signIn = new PillStyleButton(detailText("Connect…"), PillButtonStyle{true, std::nullopt, true, false}, box);
        signIn->setObjectName(QStringLiteral("network.connect"));
        connect(signIn, &QAbstractButton::clicked, this, [this] {
            if (m_model)
                m_model->setSignIn(m_computer);
        });
        centred(signIn);
    }
    return box;
}

} // namespace wf
