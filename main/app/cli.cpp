/*
 * Carries out one command given on the command line and returns its exit code. runCommandLine()
 * picks the command; most commands talk to the running copy over the session bus, by property
 * reads or method calls, and first check that its bus name has an owner. Export works from the
 * stored JSON files alone, import writes them and so refuses while a copy runs, and sync goes
 * through the bus or the file depending on which applies. Results go to standard output and
 * complaints to standard error, so that scripts can read the one without the other. The commands
 * block and return, except for the follower, which stays in an event loop.
 */
#include "cli.h"

#include "dbusservice.h"
#include "logic/language/language.h"
#include "logic/store/exchange.h"
#include "logic/store/ownedkeys.h"
#include "logic/store/plausible.h"
#include "logic/store/store.h"
#include "logic/sync/syncfolder.h"
#include "logic/tracking/displaysizes.h"
#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/regularfile.h"
#include "thismachine.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// The exit codes that usage() promises to scripts. complain() is also given done, for a warning
// that does not fail the command.
constexpr int done = 0;
constexpr int failed = 1;
constexpr int badUsage = 2;

// Needed twice: as the interface of the method calls, and as the first argument of a property
// read, which itself goes to the standard Properties interface.
const QString interfaceName = QStringLiteral("app.roamwise.Roamwise");

// Checked before the bus is touched. A name added here also needs its branch in runCommandLine()
// and its lines in usage().
const char* const subcommands[] = {"title",  "today",  "chart",    "achievements", "menu", "quit",
                                   "export", "import", "displays", "calibrate",    "sync"};

// Goes to standard output when asked for, and to standard error after an unknown command, where it
// must not pass for a result.
QString usage()
{
    return QStringLiteral(
        "Usage: roamwise [--pointer=auto|x11|x11-xi2|libinput] [--pointer-device PATH]...\n"
        "       roamwise COMMAND [OPTIONS]\n"
        "\n"
        "How far your mouse pointer travels, in metres. Without a command, starts the\n"
        "tray program (or shows the history of the copy already running).\n"
        "\n"
        "Commands for the running copy:\n"
        "  title [--all] [--json] [--follow]\n"
        "                             today's distance as the tray shows it (\"1.50 km\");\n"
        "                             --all adds every other computer in the sync folder;\n"
        "                             --json adds the metres, medals and pointer source;\n"
        "                             --follow prints a line each time it changes, an\n"
        "                             empty line while Roamwise is not running, and\n"
        "                             goes on until it is interrupted\n"
        "  today [--all] [--json]     today's metres as a number\n"
        "  chart, achievements        show the chart or the achievements window\n"
        "  menu                       open or close the menu\n"
        "  quit                       save and quit\n"
        "  displays [--json]          each display: name, identity, pixels, the width it\n"
        "                             reports, the width used and where that comes from\n"
        "                             (reported, user, or fallback: a guess)\n"
        "  calibrate NAME [--width-mm W | --diagonal-in D | --reset]\n"
        "                             set display NAME's width in millimetres, or from its\n"
        "                             diagonal in inches; --reset goes back to the width it\n"
        "                             reports; with neither, opens the window that\n"
        "                             measures it with a bank card\n"
        "\n"
        "Commands for the stored history:\n"
        "  export [--format csv|json] [--from DAY] [--to DAY] [--hours] [--all]\n"
        "                             write the day table (with --hours the hour table)\n"
        "                             to standard output; safe while Roamwise runs;\n"
        "                             --all adds every other computer in the sync folder\n"
        "  import FILE                merge a backup or an export into the history,\n"
        "                             keeping the larger value of each day; only while\n"
        "                             Roamwise is not running; the history before is\n"
        "                             kept beside it\n"
        "  sync [DIR | --off]         share the history with your other computers through\n"
        "                             DIR, a folder a sync tool (Syncthing, Nextcloud)\n"
        "                             keeps in step; --off stops; alone, says what is set,\n"
        "                             which computers were found and when each last wrote\n"
        "\n"
        "Options of the tray program:\n"
        "  --pointer SOURCE           where movements are read: auto (the devices in a\n"
        "                             Wayland session, the X server otherwise), x11,\n"
        "                             x11-xi2 (the X server's XInput 2 only) or libinput\n"
        "  --pointer-device PATH      read this event node (repeatable)\n"
        "  -h, --help                 this text\n"
        "  -v, --version              the version\n"
        "\n"
        "DAY is yyyy-MM-dd. Exit codes: 0 done, 1 error, 2 bad usage.\n");
}

// Flushed line by line, because standard output into a pipe is block buffered: without it a status
// bar reading the follower would see nothing until the buffer filled.
void say(const QString& text)
{
    std::fputs(qUtf8Printable(text + u'\n'), stdout);
    std::fflush(stdout);
}

// Hands the code back, so that a caller can complain and return in one statement.
int complain(int code, const QString& text)
{
    std::fprintf(stderr, "roamwise: %s\n", qUtf8Printable(text));
    return code;
}

// Also the answer when a read fails after running() said yes, since the copy may quit between the
// two.
int notRunning()
{
    return complain(failed, QStringLiteral("Roamwise is not running"));
}

// The connection is tested first, so interface() is not used without a bus; no bus then simply
// counts as not running.
bool running(QDBusConnection& bus)
{
    return bus.isConnected() && bus.interface()->isServiceRegistered(dbusName).value();
}

// Reads one property of the running copy, or gives nothing on an error, a reply of another type or
// a wait of over 5 s.
std::optional<QVariant> property(QDBusConnection& bus, const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        dbusName, dbusPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << interfaceName << name;
    // Otherwise the bus could start the program just to answer a question about it.
    get.setAutoStartService(false);
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, 5000);
    if (!reply.isValid())
        return std::nullopt;
    // Get wraps each value in a D-Bus variant, which is taken off here so that callers can convert
    // the plain value.
    return reply.value().variant();
}

/// Title, metres, medals and pointer source as one JSON object; nothing when the
/// running copy does not answer.
std::optional<QByteArray> figures(QDBusConnection& bus, bool all)
{
    // Each value is a call of its own, so the four may stem from slightly different moments. With
    // all, only the title and the metres widen to every computer; medals and pointer source stay
    // this one's.
    const auto title = property(bus, all ? QStringLiteral("AllTitle") : QStringLiteral("Title"));
    const auto meters =
        property(bus, all ? QStringLiteral("AllTodayMeters") : QStringLiteral("TodayMeters"));
    const auto medals = property(bus, QStringLiteral("MedalsToday"));
    const auto source = property(bus, QStringLiteral("PointerSource"));
    // One missing value drops the whole object, so a reader does not get a line with fields left
    // out.
    if (!title || !meters || !medals || !source)
        return std::nullopt;
    // Written by hand to keep the order readers expect; QJsonObject sorts its keys.
    const auto encoded = [](const QJsonValue& value) {
        // QJsonDocument holds an array or an object, not a bare value, so the value is put in an
        // array and the brackets are cut off again: 1.50 km becomes ["1.50 km"], and leaving out
        // the first and last byte gives "1.50 km" with quotes and escapes right.
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    return "{\"title\":" + encoded(title->toString()) +
           ",\"meters\":" + encoded(meters->toDouble()) +
           ",\"medalsToday\":" + encoded(medals->toInt()) +
           ",\"pointerSource\":" + encoded(source->toString()) + '}';
}

/// Prints the title (or the figures) while Roamwise runs, a line at each change,
/// and an empty line while it does not, until the command is interrupted. A
/// status bar started before Roamwise, or left running across a quit and a new
/// start, so shows the title whenever there is one, and hides the module (as
/// status bars do with an empty line) when there is none.
class Follower : public QObject
{
    Q_OBJECT
public:
    // The title's name is settled once, since print() reads that property and changed() looks for
    // the same name in the signal.
    Follower(QDBusConnection bus, bool json, bool all)
        : m_bus(bus), m_json(json), m_all(all),
          m_titleName(all ? QStringLiteral("AllTitle") : QStringLiteral("Title"))
    {}

    // Prints the first line itself, before the event loop runs. False means that the signal could
    // not be connected, and nothing has been printed then.
    bool start()
    {
        // Both before the first look, so that a start or a change in between is
        // not missed. Tied to the name, the signal follows whoever owns it next.
        auto* watcher = new QDBusServiceWatcher(dbusName, m_bus,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        // Fires both when Roamwise takes its name and when it gives it up; ownerChanged() tells
        // them apart by the new owner.
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &Follower::ownerChanged);
        if (!m_bus.connect(dbusName, dbusPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("PropertiesChanged"), this,
                           SLOT(changed(QString, QVariantMap, QStringList))))
            return false;
        // A copy that owns the name but does not answer is treated as absent, so there is a first
        // line in either case.
        if (!running(m_bus) || !print())
            gone();
        // The session ends with its bus, and QtDBus says so only when asked: a
        // follower left behind must not run on for good.
        m_busCheck.setInterval(busCheckMs);
        // Exiting the loop makes exec() in follow() return the failure, which becomes the exit
        // code of the command.
        connect(&m_busCheck, &QTimer::timeout, this, [this] {
            if (!m_bus.isConnected()) {
                complain(failed, QStringLiteral("the session bus has gone"));
                QCoreApplication::exit(failed);
            }
        });
        m_busCheck.start();
        return true;
    }

private Q_SLOTS:
    // The signal serves for news of the title only: print() reads the value afresh instead of
    // taking it from the map. With --json, a new medal therefore shows with the next change of the
    // title, not by itself.
    void changed(const QString& interface, const QVariantMap& properties, const QStringList&)
    {
        // PropertiesChanged names the interface it speaks for, and may list properties that this
        // follower does not show.
        if (interface == interfaceName && properties.contains(m_titleName))
            print();
    }

    // The third argument is the new owner, empty when the name was given up.
    void ownerChanged(const QString&, const QString&, const QString& owner)
    {
        // The object is on the bus before its name is taken, so a new owner answers.
        if (owner.isEmpty() || !print())
            gone();
    }

private:
    /// The title now, as a line when it differs from the last one; false when
    /// Roamwise does not answer.
    bool print()
    {
        // The leading colons are needed: inside the class, QObject::property() hides the function
        // above.
        const std::optional<QVariant> title = ::property(m_bus, m_titleName);
        if (!title)
            return false;
        // A change of the metres alone is not a new line; a change of the title is.
        if (m_last == title->toString())
            return true;
        // In plain mode the line is the title itself; with --json the two differ, which is why
        // show() takes both.
        if (!m_json) {
            show(title->toString(), title->toString());
            return true;
        }
        // Fetched only once the title is known to have changed, which saves the further calls at
        // the many signals that change nothing shown.
        const std::optional<QByteArray> all = figures(m_bus, m_all);
        if (all)
            show(title->toString(), QString::fromUtf8(*all));
        // False when the copy went away between the two reads; start() and ownerChanged() then
        // print the empty line.
        return bool(all);
    }

    // Prints the empty line at most once in a row.
    void gone()
    {
        // An unset optional differs from any string, so the very first call prints; after an empty
        // line m_last equals the empty string, and a repeated call stays silent.
        if (m_last != QString())
            show(QString(), QString());
    }

    // The one place that sets m_last. It keeps the title and not the printed text, so that print()
    // can compare titles in JSON mode too.
    void show(const QString& title, const QString& line)
    {
        m_last = title;
        say(line);
    }

    // A lost bus is noticed within about this time.
    static constexpr int busCheckMs = 5000;

    // A handle to a shared connection: the copy speaks over the same one as the caller's.
    QDBusConnection m_bus;
    bool m_json;
    bool m_all;
    QString m_titleName;
    QTimer m_busCheck;
    /// The title last printed, empty after the empty line; none before the first.
    std::optional<QString> m_last;
};

// Runs until interrupted. The handler uses _Exit because little else may be called from a signal
// handler; it skips the flushing of buffers, which say() has done after each line.
int follow(QDBusConnection& bus, bool json, bool all)
{
    // Interrupted from the terminal or stopped by a status bar (which may close
    // the pipe first): a normal end, from the first line on.
    for (const int sig : {SIGINT, SIGTERM, SIGPIPE})
        std::signal(sig, [](int) { std::_Exit(done); });
    // Lives on this stack frame, which exec() below keeps alive as long as signals and the timer
    // can reach it.
    Follower follower(bus, json, all);
    if (!bus.isConnected() || !follower.start())
        return complain(failed, QStringLiteral("there is no session bus to follow Roamwise on"));
    return QCoreApplication::exec();
}

// For the methods without arguments. Those that take some build their message themselves.
int callMethod(QDBusConnection& bus, const QString& method)
{
    if (!running(bus))
        return notRunning();
    QDBusMessage call = QDBusMessage::createMethodCall(dbusName, dbusPath, interfaceName, method);
    // The copy may quit after the check above, and the call should then fail instead of starting a
    // new one.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    // A wait of more than 10 s also ends in an error message, so this covers a copy that hangs.
    if (reply.type() == QDBusMessage::ErrorMessage)
        return complain(failed, reply.errorMessage());
    // The other methods have done their work when the reply arrives; Quit goes on to wait until
    // the name is free.
    if (method != QLatin1String("Quit"))
        return done;
    // Quit returns once the history is saved and the program gone, so that a script
    // may go on to read or import it.
    const QDeadlineTimer deadline(15000);
    // Asks the bus anew every 50 ms. A lost bus ends the wait as well, since running() is false
    // then.
    while (running(bus)) {
        // The 15 s count from the reply to Quit, not from the call, so the command can take up to
        // about 25 s in all.
        if (deadline.hasExpired())
            return complain(failed, QStringLiteral("Roamwise did not quit within 15 s"));
        QThread::msleep(50);
    }
    return done;
}

/// The displays as the running copy measures them; nothing when it does not answer.
std::optional<QList<QVariantMap>> displays(QDBusConnection& bus)
{
    // Asked as a method and not as a property, so the list comes as the reply's one argument.
    QDBusMessage call = QDBusMessage::createMethodCall(dbusName, dbusPath, interfaceName,
                                                       QStringLiteral("Displays"));
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    // A list of maps arrives still packed in a QDBusArgument. An error, a timeout or an argument
    // of another kind all count as no answer.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        !reply.arguments().first().canConvert<QDBusArgument>())
        return std::nullopt;
    return qdbus_cast<QList<QVariantMap>>(reply.arguments().first().value<QDBusArgument>());
}

// Six significant digits without trailing zeros, and a point whatever the locale: 597.0 gives 597
// and 344.23456 gives 344.235.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// A field missing from the map shows as empty text or 0 and does not stop the line.
QString displayLine(const QVariantMap& d)
{
    // All seven texts go into one arg() call, which fills the places in a single pass: a display
    // name that holds a %3 of its own is not filled in again.
    return QStringLiteral("%1  %2  %3×%4 px  reported %5 mm  used %6 mm  %7")
        .arg(d.value(QStringLiteral("name")).toString(),
             d.value(QStringLiteral("identity")).toString(),
             QString::number(d.value(QStringLiteral("width")).toInt()),
             QString::number(d.value(QStringLiteral("height")).toInt()),
             number(d.value(QStringLiteral("reportedMm")).toDouble()),
             number(d.value(QStringLiteral("usedMm")).toDouble()),
             d.value(QStringLiteral("source")).toString());
}

QByteArray displaysJson(const QList<QVariantMap>& list)
{
    // Written by hand to keep the fields in the order of the text lines.
    static const char* const keys[] = {"name",   "identity",   "x",      "y",     "width",
                                       "height", "reportedMm", "usedMm", "source"};
    // The text built so far tells where commas belong: more than the opening bracket means an
    // earlier display, and a last byte other than the opening brace means an earlier field.
    QByteArray out = "[";
    for (const QVariantMap& d : list) {
        if (out.size() > 1)
            out += ',';
        out += '{';
        for (const char* key : keys) {
            if (out.back() != '{')
                out += ',';
            // Wrapped in an array for the same reason as in figures(). A field missing from the
            // map is written as null, so every object has all its keys.
            const QByteArray field =
                QJsonDocument(QJsonArray{QJsonValue::fromVariant(d.value(QLatin1String(key)))})
                    .toJson(QJsonDocument::Compact);
            // The key is written without escaping, which holds as long as the table has plain
            // words only.
            out += '"' + QByteArray(key) + "\":" + field.mid(1, field.size() - 2);
        }
        out += '}';
    }
    return out + ']';
}

int displaysCommand(QDBusConnection& bus, const QStringList& args)
{
    // The whole list is compared, so --json given twice is bad usage too.
    const bool json = args == QStringList{QStringLiteral("--json")};
    if (!args.isEmpty() && !json)
        return complain(badUsage, QStringLiteral("displays takes --json or nothing"));
    if (!running(bus))
        return notRunning();
    // Asked once more even after running(), since the copy may have quit or not answer.
    const std::optional<QList<QVariantMap>> list = displays(bus);
    if (!list)
        return notRunning();
    // Without any display, JSON gives an empty array and the text form gives no line at all.
    if (json) {
        say(QString::fromUtf8(displaysJson(*list)));
    } else {
        for (const QVariantMap& d : *list)
            say(displayLine(d));
    }
    return done;
}

// Parses everything before it asks the bus, checks the name against the displays the copy knows,
// then makes exactly one call: set the width, reset it, or open the measuring window.
int calibrateCommand(QDBusConnection& bus, const QStringList& args)
{
    // A leading dash is taken for an option whose display name was forgotten.
    if (args.isEmpty() || args[0].startsWith(u'-'))
        return complain(badUsage, QStringLiteral("calibrate takes the name of a display (see "
                                                 "roamwise displays)"));
    const QString name = args[0];
    // Optionals, so that an option not given stays distinct from any number.
    std::optional<double> width, diagonal;
    bool reset = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--reset")) {
            reset = true;
            continue;
        }
        if (arg != QLatin1String("--width-mm") && arg != QLatin1String("--diagonal-in"))
            return complain(badUsage, QStringLiteral("calibrate: unknown option \"%1\"").arg(arg));
        bool ok = false;
        // Steps over the number as it reads it. With no argument left, ok stays false and the
        // check below refuses.
        const double value = i + 1 < args.size() ? args[++i].toDouble(&ok) : 0;
        if (!ok || !(value > 0))
            return complain(badUsage, QStringLiteral("%1 takes a number above 0").arg(arg));
        (arg == QLatin1String("--width-mm") ? width : diagonal) = value;
    }
    // Counts the kinds given: --width-mm with --reset makes 2 and is refused, none makes 0 and
    // opens the window. The same option twice counts once, and its last number holds.
    if (int(width.has_value()) + int(diagonal.has_value()) + int(reset) > 1)
        return complain(badUsage, QStringLiteral("calibrate takes one of --width-mm, "
                                                 "--diagonal-in and --reset"));
    if (!running(bus))
        return notRunning();
    // Serves both to check the name and to find the pixel size that a diagonal needs.
    const std::optional<QList<QVariantMap>> list = displays(bus);
    if (!list)
        return notRunning();
    const auto it = std::find_if(list->begin(), list->end(), [&name](const QVariantMap& d) {
        return d.value(QStringLiteral("name")).toString() == name;
    });
    // Says which names exist, as a mistyped name is the likely cause.
    if (it == list->end()) {
        QStringList names;
        for (const QVariantMap& d : *list)
            names.append(d.value(QStringLiteral("name")).toString());
        return complain(failed, QStringLiteral("there is no display called \"%1\" (there are: %2)")
                                    .arg(name, names.join(QStringLiteral(", "))));
    }
    // A diagonal gives a width only together with the shape of the display, taken here from its
    // pixels: 27 inches at 2560×1440 come to about 598 mm. From here on it is treated like
    // --width-mm.
    if (diagonal) {
        width =
            widthFromDiagonal(*diagonal, QSizeF(it->value(QStringLiteral("width")).toDouble(),
                                                it->value(QStringLiteral("height")).toDouble()));
    }

    QDBusMessage call;
    // Set by either number option. Since at most one kind was accepted, reset is false whenever
    // this holds.
    if (width) {
        call = QDBusMessage::createMethodCall(dbusName, dbusPath, interfaceName,
                                              QStringLiteral("SetDisplayWidth"));
        // The order and the types, a string and a double, form the signature by which the bus
        // finds the method.
        call << name << *width;
    } else {
        call = QDBusMessage::createMethodCall(dbusName, dbusPath, interfaceName,
                                              reset ? QStringLiteral("ResetDisplayWidth")
                                                    : QStringLiteral("ShowCalibration"));
        call << name;
    }
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return complain(failed,
                        QStringLiteral("%1: %2; nothing changed").arg(name, reply.errorMessage()));
    // Opening the window has changed no width yet, so there is no new line to show.
    if (!width && !reset)
        return done;
    // Read back from the running copy, so the line shows the width it now uses and not merely the
    // one asked for. No answer here is no failure: the change has been made.
    const std::optional<QList<QVariantMap>> after = displays(bus);
    if (after) {
        for (const QVariantMap& d : *after) {
            if (d.value(QStringLiteral("name")).toString() == name)
                say(displayLine(d));
        }
    }
    return done;
}

// The length is checked as well, because Qt's ISO parser alone also takes a day with a time behind
// it. 2026-02-30 has the right length but is no date.
bool validDay(const QString& day)
{
    return day.size() == 10 && QDate::fromString(day, Qt::ISODate).isValid();
}

/// The JSON object in the file at path; an empty object when there is no file.
/// Read member by member as the program reads it: a member that cannot be read
/// is left out and named in *unreadable.
std::optional<QJsonObject> readObject(const QString& path, QString* error,
                                      QStringList* unreadable = nullptr)
{
    QFile file(path);
    // Nothing stored yet is not an error, and *error stays untouched. Callers can so tell it from
    // a file that is there but cannot be read.
    if (!file.exists())
        return QJsonObject();
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const std::optional<JsonMembers> members = readJsonMembers(file.readAll());
    if (!members) {
        *error = QStringLiteral("%1 is not a JSON object").arg(path);
        return std::nullopt;
    }
    // Asked for by import, which writes the file back; callers that only read can do without the
    // members left out.
    if (unreadable)
        *unreadable = members->unreadable;
    return members->object;
}

/// The defaults as read, for what reads them once and writes nothing.
class ReadOnlyDefaults final : public Defaults
{
public:
    // Holds the values as they were read; later changes of the file do not reach it.
    explicit ReadOnlyDefaults(QJsonObject values) : m_values(std::move(values)) {}
    QJsonValue value(const QString& key) const override { return m_values.value(key); }
    // Dropped without a word, so that code handed these defaults cannot change the stored settings
    // from a command that only reports.
    void setValue(const QString&, const QJsonValue&) override {}
    void remove(const QString&) override {}
    QStringList keys() const override { return m_values.keys(); }
    // Nothing is ever pending, so this must not look like a failed write.
    bool flush() override { return true; }
    void synchronize() override {}

private:
    QJsonObject m_values;
};

/// The other computers in the sync folder the defaults name, read once; what is
/// passed over is said on stderr.
class OthersInFolder
{
public:
    // Does all its reading in the constructor; afterwards the object only answers questions.
    explicit OthersInFolder(const QJsonObject& defaults)
        : m_defaults(defaults), m_folder(m_clock, m_defaults)
    {
        // Identity and log are in place before start(), so that it can use both.
        const ThisMachine self = thisMachine();
        m_folder.setIdentity(self.machine, self.host);
        // Goes to standard error, which keeps these remarks out of an export written to standard
        // output.
        m_folder.log = [](const QString& line) { complain(done, line); };
        m_folder.start();
    }
    const SyncFolder& folder() const { return m_folder; }
    // Takes the history by value, so a caller that is done with its own can move it in.
    History withOthers(History own) const { return m_folder.withOthers(std::move(own)); }

private:
    // This and the defaults must stay above m_folder: members are built in the order of
    // declaration, and m_folder is built from both.
    SystemClock m_clock;
    ReadOnlyDefaults m_defaults;
    SyncFolder m_folder;
};

// The object is built straight in the caller's place, without copy or move, so m_folder stays
// beside the very clock and defaults it was given.
OthersInFolder othersIn(const QJsonObject& defaults)
{
    return OthersInFolder(defaults);
}

// Zero and below stand for a time that is not known; other times are shown in local time.
QString when(qint64 seconds)
{
    if (seconds <= 0)
        return QStringLiteral("at an unknown time");
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// With an argument it changes the setting, without one it reports. The report reads the files
// itself, so it works whether or not a copy runs.
int syncCommand(QDBusConnection& bus, const QStringList& args)
{
    if (args.size() > 1)
        return complain(badUsage, QStringLiteral("sync takes a folder, --off, or nothing"));
    const QString defaultsPath = JsonFileDefaults::standardPath();
    if (args.size() == 1) {
        const bool off = args[0] == QLatin1String("--off");
        // A folder whose name does begin with a dash can still be given as ./-name.
        if (!off && args[0].startsWith(u'-'))
            return complain(badUsage, QStringLiteral("sync: unknown option \"%1\"").arg(args[0]));
        // Made absolute here, because the running copy has a working directory of its own and
        // would take a relative path from there. The empty path turns the sharing off.
        const QString path = off ? QString() : QFileInfo(args[0]).absoluteFilePath();
        // A warning only: the setting is still made, as the folder may appear later, when a sync
        // tool creates it or a disk is mounted.
        if (!off && !QFileInfo(path).isDir())
            complain(done, QStringLiteral("%1 is not a folder (yet): nothing is written there "
                                          "until it is")
                               .arg(path));
        // A running copy is told directly, so that it takes the change on at once; the file is
        // written only when there is no copy to tell.
        if (running(bus)) {
            QDBusMessage call = QDBusMessage::createMethodCall(dbusName, dbusPath, interfaceName,
                                                               QStringLiteral("SetSyncFolder"));
            call << path;
            call.setAutoStartService(false);
            const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
            if (reply.type() == QDBusMessage::ErrorMessage)
                return complain(failed, reply.errorMessage());
        } else {
            // Written the way the program writes it, for the program to take at its start.
            SystemClock clock;
            JsonFileDefaults defaults(defaultsPath);
            SyncFolder folder(clock, defaults);
            // An empty answer means that the folder was accepted, otherwise it is the reason.
            if (const QString why = folder.setFolder(path); !why.isEmpty())
                return complain(failed, why);
            // Flushed here explicitly, so that a failed write is reported before the command says
            // it is done.
            if (!defaults.flush())
                return complain(failed, QStringLiteral("could not write %1").arg(defaultsPath));
        }
        say(off ? QStringLiteral("Sync folder: off") : QStringLiteral("Sync folder: %1").arg(path));
        return done;
    }

    QString error;
    const std::optional<QJsonObject> defaults = readObject(defaultsPath, &error);
    if (!defaults)
        return complain(failed, error);
    // Must outlive the reference below, which points into it.
    const OthersInFolder others(*defaults);
    const SyncFolder& folder = others.folder();
    if (folder.folder().isEmpty()) {
        say(QStringLiteral("Sync folder: off (roamwise sync DIR shares the history through DIR)"));
        return done;
    }
    say(QStringLiteral("Sync folder: %1").arg(folder.folder()));
    // Built from the same parts as the layout of the shared folder: the subfolder, then one file
    // named after each computer.
    const QString own = folder.folder() + u'/' + machinefile::subfolder + u'/' + folder.machine() +
                        QStringLiteral(".json");
    // For this computer the time is that of the file itself; for the others it is the time
    // recorded in their data.
    const QFileInfo ownFile(own);
    say(QStringLiteral("This computer: %1, %2")
            .arg(folder.machine(), ownFile.exists()
                                       ? QStringLiteral("last wrote %1")
                                             .arg(when(ownFile.lastModified().toSecsSinceEpoch()))
                                       : QStringLiteral("not written yet")));
    if (folder.others().isEmpty())
        say(QStringLiteral("Other computers: none found"));
    // The host name comes out of a file another computer wrote, so it goes through safeHost()
    // before it reaches the terminal.
    for (auto it = folder.others().cbegin(); it != folder.others().cend(); ++it)
        say(QStringLiteral("Other computer: %1 (%2), last wrote %3")
                .arg(it.key(), machinefile::safeHost(it->host), when(it->updated)));
    // The problem is known to the running copy alone; when it does not answer, the report just
    // ends without that line.
    if (running(bus)) {
        const std::optional<QVariant> problem = property(bus, QStringLiteral("SyncProblem"));
        if (problem && !problem->toString().isEmpty())
            say(QStringLiteral("Problem: %1").arg(problem->toString()));
    }
    return done;
}

// Works from what is on disk, so metres that a running copy has counted since its last save are
// not in it. Arguments are checked in full before a file is read.
int exportCommand(const QStringList& args)
{
    ExportFormat format = ExportFormat::Csv;
    QString from, to;
    bool hours = false;
    bool all = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Takes the argument after the current one and moves i on to it, so the loop does not see
        // it again as an option. Nothing is returned at the end of the list.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (arg == QLatin1String("--hours")) {
            hours = true;
        } else if (arg == QLatin1String("--all")) {
            all = true;
        } else if (arg == QLatin1String("--format")) {
            // A missing name equals neither format and so ends in the same complaint as an unknown
            // one.
            const std::optional<QString> name = value();
            if (name == QStringLiteral("csv"))
                format = ExportFormat::Csv;
            else if (name == QStringLiteral("json"))
                format = ExportFormat::Json;
            else
                return complain(badUsage, QStringLiteral("--format takes csv or json"));
        } else if (arg == QLatin1String("--from") || arg == QLatin1String("--to")) {
            const std::optional<QString> day = value();
            // The missing value is tested first, as the text is only there to check when there is
            // one.
            if (!day || !validDay(*day))
                return complain(badUsage, QStringLiteral("%1 takes a day, yyyy-MM-dd").arg(arg));
            (arg == QLatin1String("--from") ? from : to) = *day;
        } else {
            return complain(badUsage, QStringLiteral("export: unknown option \"%1\"").arg(arg));
        }
    }
    QString error;
    const std::optional<QJsonObject> defaults =
        readObject(JsonFileDefaults::standardPath(), &error);
    // Stops here instead of exporting an empty table from a file that could not be read.
    if (!defaults)
        return complain(failed, error);
    // A broken backup only matters where the defaults hold no history.
    const QJsonObject backup =
        readObject(Store::standardBackupPath(), &error).value_or(QJsonObject());
    // Gets both files, since the history may have to come from the backup.
    History history = storedHistory(*defaults, backup);
    if (all)
        history = othersIn(*defaults).withOthers(std::move(history));
    // Built whole in memory before the first byte goes out, so an earlier failure leaves standard
    // output empty.
    const QByteArray out = exportHistory(history, format, hours, from, to);
    // Both are needed: fwrite() may only fill the buffer, and a full disk then shows at the flush.
    if (std::fwrite(out.constData(), 1, size_t(out.size()), stdout) != size_t(out.size()) ||
        std::fflush(stdout) != 0)
        return complain(failed, QStringLiteral("could not write the export"));
    return done;
}

// Checks and reads everything first, keeps a copy of the old file next, and writes the merge last.
// A refusal before the copy leaves the disk as it was.
int importCommand(QDBusConnection& bus, const QStringList& args)
{
    if (args.size() != 1 || args[0].startsWith(u'-'))
        return complain(badUsage, QStringLiteral("import takes one file"));
    // The running copy holds the history in memory and would write over the merge.
    if (running(bus))
        return complain(failed, QStringLiteral("Roamwise is running: quit it first (roamwise "
                                               "quit), then import again"));
    const QString path = args[0];
    QString error;
    // The file the user names, through a link if it is one; but a pipe or a
    // device is no file to import.
    const std::optional<int> fd = regularfile::open(path, regularfile::Links::Follow, &error);
    // The error is worded to follow the path, as in the message here.
    if (!fd)
        return complain(failed, QStringLiteral("%1 %2; nothing was imported").arg(path, error));
    // After a successful open this object closes the descriptor. Until then it belongs to this
    // function, which therefore closes it by hand when the open fails.
    QFile file;
    if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return complain(failed, QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    // The program does not run during an import, so its working day is the
    // calendar day of now, in the zone it counts days in.
    const DayRange range{QString::fromLatin1(plausible::firstDay),
                         SystemClock().now().toTimeZone(localZone()).date().toString(Qt::ISODate)};
    const std::optional<History> imported = readHistory(file, &error, range);
    // The fault quotes the file's keys and lines, which could hold escape sequences.
    if (!imported)
        return complain(failed,
                        QStringLiteral("%1: %2; nothing was imported").arg(path, printable(error)));

    const QString defaultsPath = JsonFileDefaults::standardPath();
    QStringList unreadable;
    // Unlike export, this asks for the members left out, because the file is written back without
    // them.
    const std::optional<QJsonObject> defaults = readObject(defaultsPath, &error, &unreadable);
    if (!defaults)
        return complain(failed, error + QStringLiteral("; nothing was imported"));
    // The merge is written over the stored tables and the whole file: what could
    // not be read would be lost with it. Roamwise itself sets such keys aside,
    // with a copy, when it next starts.
    for (const QString& key : {QStringLiteral("metersByDay"), QStringLiteral("metersByHour")}) {
        // An empty answer means that the table has the shape expected; otherwise the text
        // completes a sentence that starts with the key.
        if (const QString problem = shapeProblem(key, defaults->value(key)); !problem.isEmpty())
            unreadable.append(key + QStringLiteral(" is ") + problem);
    }
    // All faults are reported together, so the user need not find them one run at a time.
    if (!unreadable.isEmpty())
        return complain(failed, QStringLiteral("%1: %2; nothing was imported")
                                    .arg(defaultsPath, unreadable.join(QStringLiteral("; "))));
    // What it did is said in the language of the interface; what went wrong, as
    // everywhere on the command line, in English.
    const bool ru = isRU(JsonFileDefaults(defaultsPath));
    // At a first import there may be no file yet, and then there is nothing to keep.
    if (QFileInfo::exists(defaultsPath)) {
        // Kept beside it, so an import can be undone by putting this file back;
        // private if the history is.
        const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
        const QDir folder = QFileInfo(defaultsPath).dir();
        QString copy = folder.filePath(QStringLiteral("defaults-before-import-%1.json").arg(stamp));
        // A second import within the same second finds the name taken and gets one ending in
        // -2.json, the next -3.json, so an earlier copy is not written over.
        for (int n = 2; QFileInfo::exists(copy); ++n)
            copy = folder.filePath(
                QStringLiteral("defaults-before-import-%1-%2.json").arg(stamp).arg(n));
        // Without the copy the import could not be undone, so a failure here stops it before the
        // history is touched.
        if (!copyFile(defaultsPath, copy))
            return complain(failed, QStringLiteral("could not keep a copy of %1 as %2; nothing "
                                                   "was imported")
                                        .arg(defaultsPath, copy));
        say((ru ? QStringLiteral("История до импорта сохранена в %1")
                : QStringLiteral("The history before the import is kept in %1"))
                .arg(copy));
    }
    // A backup that cannot be read counts as empty and does not stop the import; the error text is
    // not used.
    const QJsonObject backup =
        readObject(Store::standardBackupPath(), &error).value_or(QJsonObject());
    const History merged = mergeHistory(storedHistory(*defaults, backup), *imported);
    // The merged tables go into the object read above, which carries the other settings along.
    // Being atomic, the write leaves either the old file or the new one, not half of one.
    if (!writeFileAtomically(
            defaultsPath,
            QJsonDocument(withHistory(*defaults, merged)).toJson(QJsonDocument::Indented)))
        return complain(failed, QStringLiteral("could not write %1").arg(defaultsPath));
    // Counts what the imported file holds, not what it changed: days that were already stored are
    // included.
    const QString days = dayCount(imported->days.size(), ru);
    const QString hourDays = dayCount(imported->hours.size(), ru);
    // Each language numbers its own places, since the Russian sentence begins with the file and
    // the English one ends with it.
    say(ru ? QStringLiteral("Импортировано из %1: дневные итоги за %2, почасовые данные за %3")
                 .arg(path, days, hourDays)
           : QStringLiteral("Imported %1 of daily totals and %2 of hourly figures from %3")
                 .arg(days, hourDays, path));
    return done;
}

} // namespace

// For counts of zero and up, as the remainders below expect.
QString dayCount(qint64 n, bool ru)
{
    const QString number = QString::number(n);
    if (!ru)
        return number + (n == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
    // The noun follows the last digit, except for 11 to 14 in the last two.
    const qint64 last = n % 10;
    const qint64 lastTwo = n % 100;
    // 1, 21 and 101 come here; 11 and 111 do not, as their last two digits are 11.
    if (last == 1 && lastTwo != 11)
        return number + QStringLiteral(" день");
    // 3 and 22 take this form. 12 ends in 2 as well, but lies within 12 to 14 and falls through,
    // as does 112.
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return number + QStringLiteral(" дня");
    // What remains: 0, 5 to 20, 25 and the like.
    return number + QStringLiteral(" дней");
}

// Looks at the raw first argument only, so it can be asked before there is an application object.
// An option such as --pointer=x11 belongs to the tray program and gives false.
bool isCommandLine(int argc, char* argv[])
{
    if (argc < 2)
        return false;
    const QByteArray first(argv[1]);
    // Anything that is not an option is a command, known or not.
    return !first.startsWith('-') || first == "-h" || first == "--help" || first == "--help-all" ||
           first == "-v" || first == "--version";
}

// Expects that isCommandLine() said yes for the same arguments. Help, version and unknown commands
// are dealt with before the bus is opened.
int runCommandLine(int argc, char* argv[])
{
    // The core application, without a GUI, so the commands also work where there is no display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Roamwise"));
    QStringList args = QCoreApplication::arguments().mid(1);
    // Needs at least one argument, which isCommandLine() has made sure of.
    const QString command = args.takeFirst();

    if (command == QLatin1String("-h") || command == QLatin1String("--help") ||
        command == QLatin1String("--help-all")) {
        std::fputs(qUtf8Printable(usage()), stdout);
        return done;
    }
    if (command == QLatin1String("-v") || command == QLatin1String("--version")) {
        say(QStringLiteral("roamwise " ROAMWISE_VERSION "\n"
                           "Copyright 2026 the Roamwise developers\n"
                           "License GPL-3.0-or-later <https://gnu.org/licenses/gpl.html>\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law."));
        return done;
    }
    // The conversion to std::string makes this a comparison of the text; two char pointers would
    // be compared by address.
    if (std::find(std::begin(subcommands), std::end(subcommands), command.toStdString()) ==
        std::end(subcommands)) {
        std::fputs(qUtf8Printable(usage()), stderr);
        return complain(badUsage, QStringLiteral("unknown command \"%1\"").arg(command));
    }
    // Found anywhere among the arguments, so asking for help with a half-typed command does not
    // run it.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::fputs(qUtf8Printable(usage()), stdout);
        return done;
    }

    // A failed connection is no error yet: export does without the bus, and the other commands
    // find out through running() or the follower's start.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (command == QLatin1String("export"))
        return exportCommand(args);
    if (command == QLatin1String("import"))
        return importCommand(bus, args);
    // Makes the list of maps known to QtDBus before the commands that receive one.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    if (command == QLatin1String("displays"))
        return displaysCommand(bus, args);
    if (command == QLatin1String("calibrate"))
        return calibrateCommand(bus, args);
    if (command == QLatin1String("sync"))
        return syncCommand(bus, args);

    if (command == QLatin1String("title") || command == QLatin1String("today")) {
        bool json = false, follows = false, all = false;
        // The option --follow is taken for title alone; today --follow ends as an unknown option.
        for (const QString& arg : std::as_const(args)) {
            if (arg == QLatin1String("--json"))
                json = true;
            else if (arg == QLatin1String("--all"))
                all = true;
            else if (arg == QLatin1String("--follow") && command == QLatin1String("title"))
                follows = true;
            else
                return complain(badUsage,
                                QStringLiteral("%1: unknown option \"%2\"").arg(command, arg));
        }
        // Comes before the check for a running copy, because the follower is meant to wait for one
        // to start.
        if (follows)
            return follow(bus, json, all);
        if (!running(bus))
            return notRunning();
        // From here on both commands give the same object, as it holds the title and the metres
        // alike.
        if (json) {
            const std::optional<QByteArray> line = figures(bus, all);
            if (!line)
                return notRunning();
            say(QString::fromUtf8(*line));
            return done;
        }
        const bool title = command == QLatin1String("title");
        // Two choices pick one of four properties: title or metres, this computer or all of them.
        const std::optional<QVariant> value = property(
            bus, all ? (title ? QStringLiteral("AllTitle") : QStringLiteral("AllTodayMeters"))
                     : (title ? QStringLiteral("Title") : QStringLiteral("TodayMeters")));
        if (!value)
            return notRunning();
        // The title is passed on as it stands; metres get two decimals and a point, so 1503.456
        // prints as 1503.46.
        say(command == QLatin1String("title") ? value->toString()
                                              : QString::number(value->toDouble(), 'f', 2));
        return done;
    }

    // Left at this point are chart, achievements, menu and quit.
    if (!args.isEmpty())
        return complain(badUsage, QStringLiteral("%1 takes no options").arg(command));
    // Quit is what remains when no other name matches, so a new subcommand must be handled before
    // this or it would end the running program.
    const QString method = command == QLatin1String("chart") ? QStringLiteral("ShowChart")
                           : command == QLatin1String("achievements")
                               ? QStringLiteral("ShowAchievements")
                           : command == QLatin1String("menu") ? QStringLiteral("ToggleMenu")
                                                              : QStringLiteral("Quit");
    return callMethod(bus, method);
}

#include "cli.moc"
