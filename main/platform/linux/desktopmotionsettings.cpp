/*
 * Follows the desktop's animation setting and turns it into one flag for reduced motion. The
 * constructor picks one source from XDG_CURRENT_DESKTOP, and that choice holds for the object's
 * life. The start methods write the first value straight to m_reduced, without a signal; later
 * changes go through set(), which announces only a real difference.
 */
#include "desktopmotionsettings.h"

#include "kdeconfig.h"

#include <gio/gio.h>

namespace {

const char* const interfaceSchema = "org.gnome.desktop.interface";
const char* const animationsKey = "enable-animations";

} // namespace

/// GNOME's interface settings, followed. A schema or key that is not installed
/// reads as full motion: g_settings_new and g_settings_get_value abort the
/// process on those.
struct DesktopMotionSettings::Gnome
{
    GSettingsSchema* schema = nullptr;
    GSettings* settings = nullptr;
    gulong handler = 0;

    // The handler goes first, since it carries a raw pointer to the owner and the settings object
    // could outlive this reference.
    ~Gnome()
    {
        if (settings) {
            g_signal_handler_disconnect(settings, handler);
            g_object_unref(settings);
        }
        if (schema)
            g_settings_schema_unref(schema);
    }

    bool animationsOff() const
    {
        GVariant* v = g_settings_get_value(settings, animationsKey);
        // A value that is not a boolean counts as animations on; the type check must precede the
        // read.
        const bool off =
            g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN) && !g_variant_get_boolean(v);
        g_variant_unref(v);
        return off;
    }

    static void notify(GSettings*, const char* key, gpointer self)
    {
        auto* owner = static_cast<DesktopMotionSettings*>(self);
        // The signal is connected for the whole schema, so changes to other keys arrive here too.
        if (key && qstrcmp(key, animationsKey) == 0)
            owner->set(owner->m_gnome->animationsOff());
    }
};

DesktopMotionSettings::DesktopMotionSettings(QObject* parent) : MotionPreference(parent)
{
    // The variable is a colon-separated list: "ubuntu:GNOME" gives two names. Unset, it gives none
    // and falls to GNOME's settings.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    if (desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        startKde();
    else
        startGnome();
}

// Defined here, where Gnome is complete, as unique_ptr needs that to delete it.
DesktopMotionSettings::~DesktopMotionSettings() = default;

void DesktopMotionSettings::set(bool reduced)
{
    if (reduced == m_reduced)
        return;
    m_reduced = reduced;
    Q_EMIT changed();
}

void DesktopMotionSettings::startGnome()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // TRUE searches the parent sources as well. The reference returned is ours to release.
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, interfaceSchema, TRUE) : nullptr;
    if (!schema)
        return;
    if (!g_settings_schema_has_key(schema, animationsKey)) {
        g_settings_schema_unref(schema);
        return;
    }
    m_gnome = std::make_unique<Gnome>();
    // From here on Gnome's destructor releases the schema; the early return above had to do it by
    // hand.
    m_gnome->schema = schema;
    m_gnome->settings = g_settings_new_full(schema, nullptr, nullptr);
    // GSettings tells of a change only to a key read after the handler was
    // connected, so the handler comes before the first read. Its signals come from
    // GLib's main context, which Qt's event loop runs on Linux.
    m_gnome->handler = g_signal_connect_data(m_gnome->settings, "changed",
                                             reinterpret_cast<GCallback>(&Gnome::notify), this,
                                             nullptr, GConnectFlags{});
    m_reduced = m_gnome->animationsOff();
}

std::optional<double> DesktopMotionSettings::kdeAnimationFactor(const QByteArray& kdeglobals)
{
    std::optional<double> factor;
    bool inKde = false;
    for (const QByteArray& raw : kdeglobals.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Each header line decides anew, so a "[<default>]" line ends the group until the next
            // "[KDE]".
            inKde = line == "[KDE]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!inKde || eq < 0 || line.left(eq).trimmed() != "AnimationDurationFactor")
            continue;
        bool ok = false;
        const double value = line.mid(eq + 1).trimmed().toDouble(&ok);
        // A later number replaces an earlier one, while a value that does not parse leaves it: 0.5
        // followed by "x" stays 0.5.
        if (ok)
            factor = value;
    }
    return factor;
}

void DesktopMotionSettings::startKde()
{
    m_kde = new KdeConfig(QStringLiteral("kdeglobals"), this);
    connect(m_kde, &KdeConfig::changed, this, &DesktopMotionSettings::reloadKde);
    // Only exactly 0 reduces motion: 0.5 does not, and a missing factor counts as 1.
    m_reduced = kdeAnimationFactor(m_kde->read()).value_or(1) == 0;
}

void DesktopMotionSettings::reloadKde()
{
    set(kdeAnimationFactor(m_kde->read()).value_or(1) == 0);
}
