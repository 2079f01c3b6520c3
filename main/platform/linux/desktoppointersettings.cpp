#include "desktoppointersettings.h"

#include "kdeconfig.h"
#include "swayinputs.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <cstring>
#include <gio/gio.h>
#include <type_traits>

namespace {

/// One GSettings schema of pointer settings (accel-profile and speed), followed.
/// A schema or key that is not installed reads as nothing: g_settings_new and
/// g_settings_get_value abort the process on those.
class GnomeSchema
{
public:
    GnomeSchema(const char* id, std::function<void()> onChange) : m_onChange(std::move(onChange))
    {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        m_schema = source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
        if (!m_schema)
            return;
        m_settings = g_settings_new_full(m_schema, nullptr, nullptr);
        // GSettings tells of a change only to a key read after the handler was
        // connected, so the handler comes before the first read.
        m_handler =
            g_signal_connect_data(m_settings, "changed", reinterpret_cast<GCallback>(&notify), this,
                                  nullptr, GConnectFlags{});
    }
    ~GnomeSchema()
    {
        if (m_settings) {
            g_signal_handler_disconnect(m_settings, m_handler);
            g_object_unref(m_settings);
        }
        if (m_schema)
            g_settings_schema_unref(m_schema);
    }
    GnomeSchema(const GnomeSchema&) = delete;
    GnomeSchema& operator=(const GnomeSchema&) = delete;

    bool installed() const { return m_settings != nullptr; }

    std::optional<PointerAccel> read(const PointerAccelRules& rules) const
    {
        const std::optional<QString> profile = value<QString>("accel-profile", "s");
        const std::optional<double> speed = value<double>("speed", "d");
        if ((!profile && !speed) || !rules.gnome)
            return std::nullopt;
        return rules.gnome(profile.value_or(QString()), speed.value_or(0));
    }

private:
    // Any key of the schema: what is read is compared before anything is announced.
    static void notify(GSettings*, const char*, gpointer self)
    {
        static_cast<GnomeSchema*>(self)->m_onChange();
    }

    template<typename T> std::optional<T> value(const char* key, const char* type) const
    {
        if (!m_settings || !g_settings_schema_has_key(m_schema, key))
            return std::nullopt;
        GVariant* v = g_settings_get_value(m_settings, key);
        std::optional<T> result;
        if (std::strcmp(g_variant_get_type_string(v), type) == 0) {
            if constexpr (std::is_same_v<T, double>)
                result = g_variant_get_double(v);
            else
                result = QString::fromUtf8(g_variant_get_string(v, nullptr));
        }
        g_variant_unref(v);
        return result;
    }

    std::function<void()> m_onChange;
    GSettingsSchema* m_schema = nullptr;
    GSettings* m_settings = nullptr;
    gulong m_handler = 0;
};

} // namespace

struct DesktopPointerSettings::Gnome
{
    GnomeSchema mouse;
    GnomeSchema touchpad;
    std::optional<PointerAccel> mouseAccel;
    std::optional<PointerAccel> touchpadAccel;
};

DesktopPointerSettings::DesktopPointerSettings(PointerAccelRules rules, QObject* parent)
    : QObject(parent), m_rules(std::move(rules))
{
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    const auto runs = [](Owner owner) {
        if (owner == Owner::Sway)
            return SwayInputs::reachable(qEnvironmentVariable("SWAYSOCK"));
        const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        return bus &&
               bus->isServiceRegistered(owner == Owner::KWin ? QStringLiteral("org.kde.KWin")
                                                             : QStringLiteral("org.gnome.Shell"))
                   .value();
    };
    switch (source(desktops, runs)) {
    case Source::Gnome:
        startGnome();
        break;
    case Source::Kde:
        startKde();
        break;
    case Source::Sway:
        startSway();
        break;
    case Source::None:
        break;
    }
}

DesktopPointerSettings::~DesktopPointerSettings() = default;

DesktopPointerSettings::Source
DesktopPointerSettings::source(const QStringList& desktops, const std::function<bool(Owner)>& runs)
{
    // Each compositor honours its own settings alone: another desktop's keys,
    // stored from an earlier session, would accelerate otherwise than the cursor.
    const auto lists = [&desktops](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (desktops.contains(QLatin1String(name), Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    if (lists({"KDE"}))
        return Source::Kde;
    if (lists({"GNOME", "Unity", "Budgie", "Pantheon"}))
        return Source::Gnome;
    if (lists({"sway"}))
        return Source::Sway;
    if (!desktops.isEmpty())
        return Source::None;
    // sway sets no XDG_CURRENT_DESKTOP for what it starts, and a session started
    // by hand may have none: the compositor that answers says.
    if (runs(Owner::Sway))
        return Source::Sway;
    if (runs(Owner::KWin))
        return Source::Kde;
    if (runs(Owner::GnomeShell))
        return Source::Gnome;
    return Source::None;
}

PointerDeviceSettings DesktopPointerSettings::forDevice(int vendor, int product,
                                                        const QString& name, bool touchpad) const
{
    if (m_sway) {
        if (m_rules.sway && !m_sway->inputs().isEmpty())
            return m_rules.sway(m_sway->inputs(), vendor, product, name)
                .value_or(PointerDeviceSettings{});
        return {};
    }
    if (m_kde)
        return {m_rules.kde ? m_rules.kde(m_kdeText, vendor, product, name, touchpad)
                            : std::nullopt};
    if (m_gnome)
        return {touchpad ? m_gnome->touchpadAccel : m_gnome->mouseAccel};
    return {};
}

void DesktopPointerSettings::startGnome()
{
    // GSettings calls back from GLib's main context, which is the one Qt's event
    // loop runs on Linux.
    const auto reload = [this] { reloadGnome(); };
    m_gnome.reset(new Gnome{{"org.gnome.desktop.peripherals.mouse", reload},
                            {"org.gnome.desktop.peripherals.touchpad", reload},
                            std::nullopt,
                            std::nullopt});
    if (!m_gnome->mouse.installed() && !m_gnome->touchpad.installed()) {
        m_gnome.reset();
        return;
    }
    m_gnome->mouseAccel = m_gnome->mouse.read(m_rules);
    m_gnome->touchpadAccel = m_gnome->touchpad.read(m_rules);
}

void DesktopPointerSettings::reloadGnome()
{
    std::optional<PointerAccel> mouse = m_gnome->mouse.read(m_rules);
    std::optional<PointerAccel> touchpad = m_gnome->touchpad.read(m_rules);
    if (mouse == m_gnome->mouseAccel && touchpad == m_gnome->touchpadAccel)
        return;
    m_gnome->mouseAccel = mouse;
    m_gnome->touchpadAccel = touchpad;
    Q_EMIT changed();
}

void DesktopPointerSettings::startKde()
{
    m_kde = new KdeConfig(QStringLiteral("kcminputrc"), this);
    connect(m_kde, &KdeConfig::changed, this, &DesktopPointerSettings::reloadKde);
    m_kdeText = m_kde->read();
}

void DesktopPointerSettings::reloadKde()
{
    // Every program's settings share the folder: most of its changes are not ours.
    QByteArray text = m_kde->read();
    if (text == m_kdeText)
        return;
    m_kdeText = std::move(text);
    Q_EMIT changed();
}

void DesktopPointerSettings::startSway()
{
    m_sway = new SwayInputs(qEnvironmentVariable("SWAYSOCK"), this);
    connect(m_sway, &SwayInputs::changed, this, &DesktopPointerSettings::changed);
    m_sway->start();
}
