#include "kwinscript.h"

#include "platform/linux/compositorfeed.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kwinName = QStringLiteral("org.kde.KWin");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
/// A call to KWin that takes longer than this finds it hung, or starting.
constexpr int callMs = 3000;
/// KWin takes its name before its scripting answers: tries this often, this
/// far apart, before giving up until it restarts.
constexpr int loadTries = 20;
constexpr int retryMs = 250;

// The script runs inside KWin. It keeps the positions in order, each with the
// moment KWin reported it, and sends them in one call a batch: the first movement
// after a rest at once (a click that closes a panel needs the pointer's way there
// in time), then whatever gathered, every interval Roamwise answers; a tick that
// finds nothing stops the timer, so the pointer at rest costs KWin nothing. It
// sends to one unique name, so no other program on the bus hears the pointer,
// and it reads nothing but the cursor's position.
constexpr char script[] = R"js(// Roamwise: KWin's cursor positions, sent to Roamwise alone.
(function () {
    var service = "@SERVICE@";
    var pending = [];
    var interval = 200;
    var timer = new QTimer();
    timer.singleShot = false;
    function send() {
        if (pending.length === 0) {
            timer.stop();
            return;
        }
        var batch = pending.join(";");
        pending = [];
        callDBus(service, "@PATH@", "@INTERFACE@", "Motions", batch, function (ms) {
            if (ms > 0 && ms !== interval) {
                interval = ms;
                timer.interval = ms;
            }
        });
    }
    function moved() {
        var p = workspace.cursorPos;
        pending.push(p.x + "," + p.y + "," + Date.now());
        if (!timer.active) {
            send();
            timer.interval = interval;
            timer.start();
        }
    }
    timer.timeout.connect(send);
    workspace.cursorPosChanged.connect(moved);
    // Where the cursor is now: the start that the next movement is measured from.
    moved();
})();
)js";

} // namespace

QString kwinFeedScript(const QString& service)
{
    QString text = QString::fromLatin1(script);
    // A unique name is ":" and digits and dots; anything else would be code.
    for (const QChar c : service) {
        if (!(c.isDigit() || c == u'.' || c == u':'))
            return {};
    }
    text.replace(QStringLiteral("@SERVICE@"), service);
    text.replace(QStringLiteral("@PATH@"), CompositorFeed::path);
    text.replace(QStringLiteral("@INTERFACE@"), CompositorFeed::interface);
    return text;
}

KWinScript::KWinScript(CompositorFeed& feed, QDBusConnection bus, QString folder, QObject* parent)
    : QObject(parent), m_feed(feed), m_bus(std::move(bus)),
      m_file(QDir(folder).filePath(QStringLiteral("roamwise-kwin-feed.js")))
{}

KWinScript::~KWinScript()
{
    unload();
}

void KWinScript::start()
{
    m_watcher =
        new QDBusServiceWatcher(kwinName, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { kwinChanged(owner); });
    kwinChanged(m_bus.interface()->serviceOwner(kwinName).value());
}

void KWinScript::kwinChanged(const QString& owner)
{
    m_owner = owner;
    m_loaded = false;
    m_tries = 0;
    // Batches from the KWin that went are no longer taken; the new one, or
    // whoever took the name, is heard once its script runs.
    stopSending();
    if (owner.isEmpty()) {
        setAnswering(false);
        return;
    }
    load();
}

bool KWinScript::writeScript()
{
    const QString text = kwinFeedScript(m_bus.baseService());
    if (text.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(m_file);
    // A file of ours alone: made anew, so that nothing put in its place (a link
    // to another file, a file another user can write) is followed or kept.
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        return false;
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray bytes = text.toUtf8();
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

void KWinScript::load()
{
    const QString owner = m_owner;
    const auto call = [this, &owner](const QString& path, const QString& interface,
                                     const QString& method, const QVariantList& args) {
        QDBusMessage message = QDBusMessage::createMethodCall(owner, path, interface, method);
        message.setArguments(args);
        return m_bus.call(message, QDBus::Block, callMs);
    };
    const auto retry = [this, owner](const QString& why) {
        if (++m_tries < loadTries) {
            QTimer::singleShot(retryMs, this, [this, owner] {
                if (owner == m_owner && !m_loaded)
                    load();
            });
            return;
        }
        setAnswering(false, why);
    };
    // One of ours from a run that ended without unloading it (a crash) still
    // calls a name that is gone, and blocks the name for this one.
    const QDBusReply<bool> stale = call(QStringLiteral("/Scripting"), scriptingInterface,
                                        QStringLiteral("isScriptLoaded"), {pluginName});
    if (!stale.isValid()) {
        retry(QStringLiteral("KWin's scripting does not answer: %1").arg(stale.error().message()));
        return;
    }
    if (stale.value())
        call(QStringLiteral("/Scripting"), scriptingInterface, QStringLiteral("unloadScript"),
             {pluginName});
    if (!writeScript()) {
        setAnswering(false, QStringLiteral("the KWin script cannot be written to %1").arg(m_file));
        return;
    }
    const QDBusReply<int> id = call(QStringLiteral("/Scripting"), scriptingInterface,
                                    QStringLiteral("loadScript"), {m_file, pluginName});
    if (!id.isValid() || id.value() < 0) {
        retry(QStringLiteral("KWin did not load the script"));
        return;
    }
    m_loaded = true;
    // Its batches are taken from the moment it runs.
    m_feed.setSender(owner);
    m_sentTo = owner;
    // KWin 6 puts the script's object under /Scripting, KWin 5 at the top.
    const QString number = QString::number(id.value());
    QDBusMessage ran = call(QStringLiteral("/Scripting/Script") + number,
                            QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"), {});
    if (ran.type() == QDBusMessage::ErrorMessage)
        ran = call(QStringLiteral("/") + number, QStringLiteral("org.kde.kwin.Script"),
                   QStringLiteral("run"), {});
    if (ran.type() == QDBusMessage::ErrorMessage) {
        stopSending();
        setAnswering(false,
                     QStringLiteral("KWin did not run the script: %1").arg(ran.errorMessage()));
        return;
    }
    setAnswering(true);
}

void KWinScript::stopSending()
{
    if (!m_sentTo.isEmpty() && m_feed.sender() == m_sentTo)
        m_feed.setSender({});
    m_sentTo.clear();
}

void KWinScript::setAnswering(bool answering, const QString& problem)
{
    const bool changed = answering != m_answering || problem != m_problem;
    m_answering = answering;
    m_problem = problem;
    if (changed)
        Q_EMIT answeringChanged();
}

void KWinScript::unload()
{
    if (m_loaded && !m_owner.isEmpty()) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(m_owner, QStringLiteral("/Scripting"),
                                           scriptingInterface, QStringLiteral("unloadScript"));
        message.setArguments({pluginName});
        m_bus.call(message, QDBus::Block, callMs);
    }
    m_loaded = false;
    stopSending();
    QFile::remove(m_file);
}
