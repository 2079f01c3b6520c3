#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <optional>

class Clock;
class Defaults;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

/// Whether a newer version of Roamwise exists, asked of the vendor's update
/// endpoint at most about once per UTC day and running version.
///
/// The endpoint is https://<host>/api/ping.php, where the host (with an optional
/// ":port") is the user's "updateHost" defaults entry when that is a string, else
/// the one the package was built with (ROAMWISE_UPDATE_HOST). An empty or unusable
/// host turns the checker off: nothing is scheduled, sent or stored.
///
/// `latest`, `note` and the version texts come from the network. They are checked
/// before anything keeps them (a version of digits and dots, a short note without
/// control or direction characters), and whatever shows them must still show them
/// as plain text only (Text.PlainText in QML, never rich text or markup).
class Updates : public QObject
{
    Q_OBJECT
public:
    Updates(const Clock& clock, Defaults& defaults, QObject* parent = nullptr);
    ~Updates() override;

    /// The longest note kept, in characters (grapheme clusters).
    static constexpr int noteLength = 80;
    /// The longest note kept, in UTF-16 code units: one character may carry any
    /// number of combining marks.
    static constexpr int noteUnits = 8 * noteLength;
    /// The longest version taken from the server, in characters, and its most pieces.
    static constexpr int versionLength = 32;
    static constexpr int versionPieces = 8;
    /// A request that makes no progress for this long is given up.
    static constexpr int timeoutMs = 15 * 1000;
    /// A request still going this long after it was sent is given up, however
    /// steadily its answer trickles in.
    static constexpr int requestLimitMs = 30 * 1000;
    /// The most of a response body that is read; anything longer is dropped unread.
    static constexpr qint64 maxBodyBytes = 64 * 1024;
    static constexpr int firstCheckDelayMs = 5 * 1000;
    static constexpr int checkIntervalMs = 3600 * 1000;

    /// A version number newer than the running one, as last reported; none when
    /// there is none or nothing is known. Plain text from the network.
    std::optional<QString> latest;
    /// The note that came with the last report, at most 80 characters. Plain text
    /// from the network.
    std::optional<QString> note;
    /// What the menu's update row opens: https on the endpoint's host and port,
    /// "/download/Roamwise.zip" until the endpoint names another. Empty while the
    /// checker is off.
    QUrl downloadURL;
    /// The hourly check, once start() has run with the checker on.
    QTimer* timer = nullptr;

    /// Where the checks go; empty while the checker is off.
    QUrl endpoint() const { return m_endpoint; }
    /// Points the checker at another host ("name" or "name:port"); "" turns it off.
    void setHost(const QString& host);
    /// The host the package was built with (ROAMWISE_UPDATE_HOST); often "".
    static QString builtInHost();

    /// The first check five seconds from now, then one every hour.
    void start();
    /// Asks the endpoint unless it was asked successfully earlier this UTC day by
    /// this same version (force skips that rule); then the stored answer is used.
    void check(bool force);
    /// A request is on its way; a check meanwhile adds nothing.
    bool checking() const { return m_reply != nullptr; }

    /// The running version: the application's version, or "1.0" without one.
    static QString current();
    /// This installation's random identifier, created and stored on first use.
    QString installID();
    /// Whether version a is higher than b, compared piece by piece at ".".
    static bool newer(const QString& a, const QString& b);
    /// Whether text is a version as the server may name one: 1 to 8 pieces of 1 to
    /// 9 ASCII digits joined by ".", at most 32 characters in all.
    static bool isVersion(const QString& text);
    /// The note as it may be kept and shown: control, line-break and direction
    /// characters gone (those that break a line as one space), trimmed, at most
    /// 80 characters and 640 code units, never cut inside a character.
    static QString plainNote(const QString& text);

    /// Major and minor version of the operating system, e.g. "12.0", from
    /// VERSION_ID of the os-release file at path; "0.0" when it names none.
    static QString osVersion(const QString& osReleasePath);
    /// Reads the operating-system version from path instead of /etc/os-release.
    void setOsReleasePath(const QString& path) { m_osReleasePath = path; }
    /// Trusts these authorities in addition to the system's (a test's own).
    void addCaCertificates(const QList<QSslCertificate>& certificates);
    /// Gives up a stalled request after ms instead of the usual 15 seconds.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    /// Gives up any request after ms instead of the usual 30 seconds.
    void setRequestLimitMs(int ms) { m_requestLimitMs = ms; }

    /// Takes in the endpoint's answer (a JSON object body whose "latest", if any,
    /// is a version); anything else changes nothing.
    void answered(const QByteArray& body);

private:
    void restore();

    const Clock& m_clock;
    Defaults& m_defaults;
    /// Made with the first request, so a checker that is off costs nothing.
    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    QByteArray m_body;
    QUrl m_endpoint;
    QString m_osReleasePath;
    QList<QSslCertificate> m_extraCas;
    int m_timeoutMs = timeoutMs;
    int m_requestLimitMs = requestLimitMs;
};
