#include "gnomeextension.h"

#include "platform/linux/compositorfeed.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace {

const QString shellName = QStringLiteral("org.gnome.Shell");
const QString shellPath = QStringLiteral("/org/gnome/Shell");
const QString extensionsInterface = QStringLiteral("org.gnome.Shell.Extensions");
/// A shell that takes longer than this to answer is starting, or hung: its
/// state comes with the next ExtensionStateChanged.
constexpr int callMs = 3000;

// The shell's ExtensionState, the same numbers from GNOME 43 to 48 (45 renamed
// ENABLED to ACTIVE and DISABLED to INACTIVE, and added the two on the way).
enum ShellState {
    Enabled = 1,
    Disabled = 2,
    Error = 3,
    OutOfDate = 4,
    Initialized = 6,
    Deactivating = 7,
    Activating = 8,
};

} // namespace

GnomeExtension::State GnomeExtension::stateOf(const QVariantMap& info)
{
    // The shell sends the state as a double; a peer that sends anything else
    // is not telling a state.
    const QVariant state = info.value(QStringLiteral("state"));
    if (state.typeId() != QMetaType::Double)
        return State::Missing;
    switch (int(state.toDouble())) {
    case Enabled:
        return State::Enabled;
    case Disabled:
    case Initialized:
    case Deactivating:
    // Until it has been enabled, its batches are taken from nobody.
    case Activating:
        return State::Disabled;
    case Error:
    case OutOfDate:
        return State::Failed;
    }
    return State::Missing;
}

QString GnomeExtension::problemOf(State state)
{
    switch (state) {
    case State::Enabled:
        return {};
    case State::Disabled:
        return QStringLiteral("GNOME Shell's cursor is not sent: Roamwise's extension is not "
                              "enabled. Fix: %1")
            .arg(enableCommand);
    case State::Failed:
        return QStringLiteral("GNOME Shell's cursor is not sent: the shell could not run "
                              "Roamwise's extension (gnome-extensions info %1 says why)")
            .arg(uuid);
    case State::Missing:
        return QStringLiteral("GNOME Shell's cursor is not sent: the shell does not know "
                              "Roamwise's extension (%1); it sees one installed after it "
                              "started only from the next login")
            .arg(uuid);
    }
    return {};
}

GnomeExtension::GnomeExtension(CompositorFeed& feed, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_feed(feed), m_bus(std::move(bus))
{}

GnomeExtension::~GnomeExtension()
{
    if (m_sending)
        m_feed.setSender({});
}

void GnomeExtension::start()
{
    m_watcher =
        new QDBusServiceWatcher(shellName, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { shellChanged(owner); });
    // Qt delivers the signal only from the name's owner of the moment.
    m_bus.connect(shellName, shellPath, extensionsInterface,
                  QStringLiteral("ExtensionStateChanged"), this,
                  SLOT(extensionStateChanged(QString, QVariantMap)));
    shellChanged(m_bus.interface()->serviceOwner(shellName).value());
}

void GnomeExtension::shellChanged(const QString& owner)
{
    // Until the new shell says the extension runs, nobody's batches are taken.
    take(owner, State::Missing, false);
    if (owner.isEmpty())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(owner, shellPath, extensionsInterface,
                                                       QStringLiteral("GetExtensionInfo"));
    call.setArguments({uuid});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, owner](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                const QDBusPendingReply<QVariantMap> reply = *done;
                // An answer from a shell that has gone since tells nothing.
                if (owner != m_owner || reply.isError())
                    return;
                take(owner, stateOf(reply.value()), true);
            });
}

void GnomeExtension::extensionStateChanged(const QString& which, const QVariantMap& info)
{
    if (which != uuid || m_owner.isEmpty())
        return;
    // Qt checked the sender against the owner of the shell's name.
    take(m_owner, stateOf(info), true);
}

void GnomeExtension::take(const QString& owner, State state, bool told)
{
    const bool wasAnswering = answering();
    const QString wasProblem = problem();
    m_owner = owner;
    m_state = state;
    m_told = told;
    // Batches only from the shell's own connection, and only while it runs the
    // extension: a shell that switched it off sends none, and whoever else
    // calls is refused. The feed is KWin's too: where the shell never ran, its
    // sender is left as it is.
    if (answering()) {
        m_feed.setSender(owner);
        m_sending = true;
    } else if (m_sending) {
        m_feed.setSender({});
        m_sending = false;
    }
    if (answering() != wasAnswering || problem() != wasProblem)
        Q_EMIT changed();
}
