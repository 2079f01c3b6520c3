#include "updates.h"

#include "logic/language/language.h"
#include "platform/clock.h"
#include "platform/defaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include <cmath>
#include <limits>

#ifndef ROAMWISE_UPDATE_HOST
#define ROAMWISE_UPDATE_HOST ""
#endif

namespace {

const QString hostKey = QStringLiteral("updateHost");
const QString installIDKey = QStringLiteral("installID");
const QString pingAtKey = QStringLiteral("pingAt");
const QString pingVersionKey = QStringLiteral("pingVersion");
const QString latestVersionKey = QStringLiteral("latestVersion");
const QString latestNoteKey = QStringLiteral("latestNote");

constexpr double secondsPerDay = 86400;

/// A decimal integer with an optional sign, as a version piece is read; 0 for
/// anything else ("0b", "", a number too long for 64 bits).
qint64 number(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return 0;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c.unicode() - u'0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

QList<qint64> pieces(const QString& version)
{
    QList<qint64> out;
    for (const QStringView piece : QStringView(version).split(u'.', Qt::SkipEmptyParts))
        out.append(number(piece));
    return out;
}

/// The first n user-perceived characters, in at most units code units: an emoji
/// or a letter with its accents is never cut in half.
QString firstCharacters(const QString& text, int n, qsizetype units)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0 || next > units)
            break;
        end = next;
    }
    return text.left(end);
}

/// Characters a note must not carry: controls (a terminal's escapes, the
/// native menu's line breaks), line and paragraph separators, and the marks and
/// overrides that turn the direction of the text around it.
bool unwanted(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

/// Where the system describes itself: /etc/os-release, or the vendor's copy
/// that it falls back to when /etc has none.
QString standardOsRelease()
{
    const QString etc = QStringLiteral("/etc/os-release");
    return QFile::exists(etc) ? etc : QStringLiteral("/usr/lib/os-release");
}

double secondsSince1970(const QDateTime& t)
{
    return static_cast<double>(t.toMSecsSinceEpoch()) / 1000;
}

/// Whole UTC days since 1970, truncated as the stored timestamps always were.
double utcDay(double seconds)
{
    return std::trunc(seconds / secondsPerDay);
}

} // namespace

Updates::Updates(const Clock& clock, Defaults& defaults, QObject* parent)
    : QObject(parent), m_clock(clock), m_defaults(defaults)
{
    // The user's own entry wins, even an empty one: that is how a user turns off
    // the checks a package was built with.
    const QJsonValue host = m_defaults.value(hostKey);
    setHost(host.isString() ? host.toString() : builtInHost());
}

Updates::~Updates() = default;

QString Updates::builtInHost()
{
    return QStringLiteral(ROAMWISE_UPDATE_HOST);
}

void Updates::setHost(const QString& host)
{
    m_endpoint.clear();
    downloadURL.clear();
    if (host.isEmpty())
        return;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setAuthority(host, QUrl::StrictMode);
    // Only a host and a port: anything that would smuggle in credentials, a path
    // or a query leaves the checker off rather than sending elsewhere.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.authority() != host.toLower())
        return;
    url.setPath(QStringLiteral("/api/ping.php"));
    m_endpoint = url;
    downloadURL = url;
    downloadURL.setPath(QStringLiteral("/download/Roamwise.zip"));
}

void Updates::start()
{
    if (m_endpoint.isEmpty() || timer)
        return;
    QTimer::singleShot(firstCheckDelayMs, this, [this] { check(false); });
    timer = new QTimer(this);
    timer->setInterval(checkIntervalMs);
    // Coarse: an hourly check may run minutes late if that saves a wake-up.
    timer->setTimerType(Qt::CoarseTimer);
    connect(timer, &QTimer::timeout, this, [this] { check(false); });
    timer->start();
}

QString Updates::current()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

QString Updates::installID()
{
    const QJsonValue stored = m_defaults.value(installIDKey);
    if (stored.isString())
        return stored.toString();
    // createUuid() is a version-4 (random) UUID; WithoutBraces gives lowercase hex.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_defaults.setValue(installIDKey, id);
    return id;
}

bool Updates::newer(const QString& a, const QString& b)
{
    const QList<qint64> x = pieces(a);
    const QList<qint64> y = pieces(b);
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const qint64 xi = i < x.size() ? x[i] : 0;
        const qint64 yi = i < y.size() ? y[i] : 0;
        if (xi != yi)
            return xi > yi;
    }
    return false;
}

bool Updates::isVersion(const QString& text)
{
    if (text.isEmpty() || text.size() > versionLength)
        return false;
    int pieces = 1;
    int digits = 0;
    for (const QChar c : text) {
        if (c == u'.') {
            if (digits == 0 || ++pieces > versionPieces)
                return false;
            digits = 0;
        } else if (c >= u'0' && c <= u'9') {
            // Nine digits always fit the comparison's numbers.
            if (++digits > 9)
                return false;
        } else {
            return false;
        }
    }
    return digits > 0;
}

QString Updates::plainNote(const QString& text)
{
    QString out;
    for (const char32_t c : text.toUcs4()) {
        if (!unwanted(c)) {
            out += QString::fromUcs4(&c, 1);
        } else if (QChar::isSpace(c) && !out.isEmpty() && !out.back().isSpace()) {
            // A line break or tab still parts the words on either side.
            out += QLatin1Char(' ');
        }
    }
    // Trimmed again after the cut, which may end on a space: what is kept must
    // come out of here unchanged when it is read back.
    return firstCharacters(out.trimmed(), noteLength, noteUnits).trimmed();
}

QString Updates::osVersion(const QString& osReleasePath)
{
    QString versionID;
    QFile file(osReleasePath);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // A shell-style list of KEY=value lines; as in the shell, the last one wins.
        const QByteArray key = "VERSION_ID=";
        for (int line = 0; line < 1000 && !file.atEnd(); ++line) {
            const QByteArray text = file.readLine(4096).trimmed();
            if (!text.startsWith(key))
                continue;
            QByteArray value = text.mid(key.size());
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            versionID = QString::fromUtf8(value);
        }
    }
    const QList<QStringView> parts = QStringView(versionID).split(u'.');
    const auto part = [&](qsizetype i) { return i < parts.size() ? number(parts[i]) : 0; };
    return QString::number(part(0)) + QLatin1Char('.') + QString::number(part(1));
}

void Updates::addCaCertificates(const QList<QSslCertificate>& certificates)
{
    m_extraCas.append(certificates);
}

void Updates::check(bool force)
{
    // Off, or a request is still on its way: its answer serves this check too.
    if (m_endpoint.isEmpty() || m_reply)
        return;

    const QJsonValue pingVersion = m_defaults.value(pingVersionKey);
    const double pingAt = m_defaults.value(pingAtKey).toDouble(0);
    if (!force && pingVersion.isString() && pingVersion.toString() == current() &&
        utcDay(pingAt) == utcDay(secondsSince1970(m_clock.now()))) {
        restore();
        return;
    }

    // Each value fully percent-encoded: QUrlQuery alone would pass "%" and "+"
    // through, and a form decoder on the server reads a bare "+" as a space.
    QUrlQuery query;
    const auto add = [&query](const QString& name, const QString& value) {
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(QStringLiteral("id"), installID());
    add(QStringLiteral("v"), current());
    const QString lang = isRU(m_defaults) ? QStringLiteral("ru") : QStringLiteral("en");
    add(QStringLiteral("lang"), lang);
    const QString osRelease = m_osReleasePath.isEmpty() ? standardOsRelease() : m_osReleasePath;
    add(QStringLiteral("os"), osVersion(osRelease));
    QUrl url = m_endpoint;
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QString(QStringLiteral("Roamwise/") + current()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // What is sent is what the documentation lists: Qt would otherwise name every
    // language of the desktop, and hand back any cookie the server set.
    request.setRawHeader("Accept-Language", lang.toLatin1());
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(m_timeoutMs);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Adding authorities, even none, stops Qt from looking up the system's on
    // demand: the system's store would then trust nobody.
    if (!m_extraCas.isEmpty())
        tls.addCaCertificates(m_extraCas);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);

    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    m_body.clear();
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    // The transfer timeout counts only silence: a server that sends a byte now and
    // then would hold the request open for good.
    QTimer::singleShot(m_requestLimitMs, reply, [reply] { reply->abort(); });

    // A body longer than any answer could be is not read at all: a hostile or
    // broken server could otherwise hand us megabytes to hold and parse.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBodyBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        m_body += reply->read(maxBodyBytes + 1 - m_body.size());
        if (m_body.size() > maxBodyBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        m_reply = nullptr;
        // Errors (refused, untrusted certificate, timed out, aborted as too long)
        // and any status but 200 leave everything as it was; the next hourly
        // check asks again.
        if (reply->error() != QNetworkReply::NoError ||
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return;
        m_body += reply->read(maxBodyBytes + 1 - m_body.size());
        if (m_body.size() > maxBodyBytes)
            return;
        answered(m_body);
    });
}

void Updates::answered(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject answer = doc.object();
    // A version the comparison cannot read is no answer: what came with it is
    // not trusted either, and the next check asks again.
    const QJsonValue latestValue = answer.value(QStringLiteral("latest"));
    if (!latestValue.isUndefined() &&
        !(latestValue.isString() && isVersion(latestValue.toString())))
        return;

    m_defaults.setValue(pingAtKey, secondsSince1970(m_clock.now()));
    m_defaults.setValue(pingVersionKey, current());

    // The menu opens this address in the browser: https on any host (downloads are
    // often served from another host than the check), and never with a user name
    // in it, the old way of dressing one host up as another.
    if (const QJsonValue url = answer.value(QStringLiteral("url")); url.isString()) {
        const QUrl address(url.toString(), QUrl::StrictMode);
        if (address.isValid() && address.scheme() == QStringLiteral("https") &&
            !address.host().isEmpty() && address.userInfo().isEmpty())
            downloadURL = address;
    }

    std::optional<QString> lv;
    if (latestValue.isString())
        lv = latestValue.toString();
    if (lv)
        m_defaults.setValue(latestVersionKey, *lv);
    else
        m_defaults.remove(latestVersionKey);

    std::optional<QString> nt;
    if (const QJsonValue v = answer.value(QStringLiteral("note")); v.isString())
        nt = plainNote(v.toString());
    if (nt)
        m_defaults.setValue(latestNoteKey, *nt);
    else
        m_defaults.remove(latestNoteKey);
    note = nt;

    latest = lv && newer(*lv, current()) ? lv : std::nullopt;
}

void Updates::restore()
{
    // Checked as a fresh answer is: an older program kept whatever it was sent.
    const QJsonValue lv = m_defaults.value(latestVersionKey);
    latest = lv.isString() && isVersion(lv.toString()) && newer(lv.toString(), current())
                 ? std::optional(lv.toString())
                 : std::nullopt;
    const QJsonValue nt = m_defaults.value(latestNoteKey);
    note = nt.isString() ? std::optional(plainNote(nt.toString())) : std::nullopt;
}
