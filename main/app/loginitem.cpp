/*
 * Turns starting at login on and off by writing or removing one desktop entry. The file itself is
 * the state and nothing is cached, so a change made by a desktop's settings shows at the next
 * isEnabled.
 */
#include "loginitem.h"

#include "platform/atomicfile.h"

#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

LoginItem::LoginItem(QString entryPath, QString executable)
    : m_path(std::move(entryPath)), m_executable(std::move(executable))
{}

QString LoginItem::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/roamwise.desktop");
}

// Two layers of escaping, applied in the reverse of the order in which a reader undoes them. For
// /opt/a$b the first gives "/opt/a\$b" and the second "/opt/a\\$b"; a % becomes %% in the first
// and stays so.
QString LoginItem::execArgument(const QString& path)
{
    // Quoting first: inside double quotes, " ` $ and \ take a backslash, and %
    // is doubled so it is not read as a field code.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');

    // Then the escapes of every string value, which readers undo first.
    QString value;
    // This runs over the quoted text, so the backslashes added above are doubled too: one
    // backslash in the path ends up as four.
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

bool LoginItem::isEnabled() const
{
    // A missing or unreadable file counts as disabled.
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // A new group header ends the previous group, so a Hidden key in another group is ignored.
        // Within the right group the first Hidden decides, with spaces around the equals sign
        // allowed.
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry &&
                 line.section(QLatin1Char('='), 0, 0).trimmed() == QLatin1String("Hidden"))
            return line.section(QLatin1Char('='), 1).trimmed() != QLatin1String("true");
    }
    // Without a Hidden key the entry counts as enabled.
    return true;
}

bool LoginItem::enable()
{
    // The whole entry is written anew, so a Hidden=true left by the desktop's settings disappears
    // and isEnabled is true again.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Roamwise\n"
                                         "Comment=How far your mouse pointer travels, in metres\n"
                                         "Exec=") +
                          execArgument(m_executable) +
                          QStringLiteral("\n"
                                         "Icon=roamwise\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n");
    return writeFileAtomically(m_path, entry.toUtf8());
}

bool LoginItem::disable()
{
    // A file that is already absent is a success, so disabling twice does no harm.
    return !QFile::exists(m_path) || QFile::remove(m_path);
}
