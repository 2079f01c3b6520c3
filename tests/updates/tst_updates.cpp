#include "fakes.h"
#include "logic/updates/updates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <memory>

namespace {

// The version the program claims to be unless a test changes it. The tables are written around it:
// 1.4.2 counts as newer, 1.2.9 as older and 1.3 as the same.
const QString running = QStringLiteral("1.3.0");

/// A certificate and its key, as files.
struct Identity
{
    QString cert;
    QString key;
};

/// How the local server answers.
enum Mode {
    WithLength, // status, headers with Content-Length, body, close
    UntilClose, // status, headers, body, close: the length is where the body ends
    Silent,     // reads the request and never answers
    Drip,       // status, headers with Content-Length, then the body a byte at a time
    // The server does not act on this value; response() instead points the checker at a port that
    // has just been given up.
    Nowhere,    // nothing listens on the port
};

/// How often a dripping server sends the next byte of its body.
constexpr int dripEveryMs = 100;

/// Which certificate the local server shows.
enum Cert {
    Trusted,        // for 127.0.0.1, from the authority the checker is handed
    OtherAuthority, // for 127.0.0.1, from an authority nobody trusts
    SelfSigned,     // for 127.0.0.1, signed by itself
    OtherName,      // from the trusted authority, but for another host name
};

/// An HTTPS server on 127.0.0.1 that records every request's head and answers
/// each with the same canned reply.
class TlsServer : public QObject
{
public:
    int status = 200;
    QByteArray body;
    Mode mode = WithLength;
    /// Request line and headers of each request received.
    QList<QByteArray> heads;
    /// Headers added to each reply, each ending in CRLF.
    QByteArray extraHeaders;
    /// How much of its body a dripping server has sent.
    qsizetype dripped = 0;

    // Loads the certificate and key, then listens on a port the system picks. Returns false when a
    // file cannot be opened or listening fails; an Identity with empty paths ends that way too.
    bool listen(const Identity& identity)
    {
        QFile certFile(identity.cert);
        QFile keyFile(identity.key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
        // The algorithm has to match the key type that newKey() asks openssl for; a key of another
        // type would not load.
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        // The server asks its clients for no certificate; this has no bearing on how the checker
        // verifies the server.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(tls);
        // QSslServer queues a connection only after its TLS handshake is complete, so a client
        // that refuses the certificate does not reach serve() and leaves nothing in heads.
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (m_server.hasPendingConnections())
                serve(m_server.nextPendingConnection());
        });
        // Port 0 lets the system choose a free port, so runs side by side do not collide. host()
        // reports the chosen port and is meaningful only after this call.
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    void serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        const auto read = [this, socket, buffer] {
            if (buffer->contains("\r\n\r\n"))
                return;
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            heads.append(buffer->left(end));
            if (mode == Silent)
                return;
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) +
                               " Canned\r\nContent-Type: application/json\r\n" + extraHeaders;
            if (mode == WithLength || mode == Drip)
                reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
            reply += "Connection: close\r\n\r\n";
            if (mode == Drip) {
                socket->write(reply);
                // Never silent for long, never done soon.
                auto* drip = new QTimer(socket);
                connect(drip, &QTimer::timeout, socket, [this, socket] {
                    if (dripped < body.size())
                        socket->write(body.mid(dripped++, 1));
                });
                drip->start(dripEveryMs);
                return;
            }
            socket->write(reply + body);
            socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::readyRead, this, read);
        read();
    }

    QSslServer m_server;
};

/// The query items of a request line in order, decoded as a form decoder on the
/// server would ("+" is a space).
QList<QPair<QString, QString>> queryItems(const QByteArray& requestLine)
{
    // The target is the second word of a line such as "GET /path?a=1 HTTP/1.1"; a line without one
    // gives an empty target.
    const QByteArray target = requestLine.split(' ').value(1);
    // "+" is turned into a space before percent-decoding. The other way round, a plus sign sent as
    // %2B would first become "+" and then wrongly a space.
    const auto decode = [](QByteArray text) {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(text.replace('+', ' ')));
    };
    QList<QPair<QString, QString>> items;
    for (const QByteArray& item : target.mid(target.indexOf('?') + 1).split('&')) {
        // Only the first "=" separates name from value, so a value may contain more of them. An
        // item without "=" gets a null value.
        const qsizetype eq = item.indexOf('=');
        items.append({decode(item.left(eq)), eq < 0 ? QString() : decode(item.mid(eq + 1))});
    }
    return items;
}

/// The value of header name in a request head; empty when absent.
QByteArray header(const QByteArray& head, const QByteArray& name)
{
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // Names are compared without regard to case, as HTTP requires, and the first match wins.
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QDateTime utc(int y, int m, int d, int h, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone::utc());
}

/// JSON written with single quotes, for legibility in the tables.
QByteArray json(const char* text)
{
    // Replaces each apostrophe, so the text itself cannot contain one. Rows that append raw bytes
    // after a call to this close the string and object with real double quotes.
    return QByteArray(text).replace('\'', '"');
}

/// "None" in the tables below: no such field, no such key.
const QJsonValue none(QJsonValue::Undefined);

// Puts an optional field into the form the tables use, so that "not set" (undefined) stays
// distinct from an empty string when compared.
QJsonValue field(const std::optional<QString>& v)
{
    return v ? QJsonValue(*v) : none;
}

} // namespace

class TestUpdates : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The checkers from make() work on this very clock and on defaults below, not on copies:
    // response() moves the time after construction and expects the new time to be stored.
    FakeClock clock;
    MemoryDefaults defaults;
    // Holds only the certificate of "ca". "otherca" is left out on purpose, so that certificates
    // it issued have no known issuer.
    QList<QSslCertificate> authority;
    QMap<Cert, Identity> identities;
    std::unique_ptr<TlsServer> server;

    QString path(const QString& name) const { return dir.filePath(name); }

    // Runs openssl inside the temporary directory, which is why the callers can pass bare file
    // names. Both a normal exit and exit code 0 are required; otherwise its error output becomes
    // the failure message.
    void openssl(const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral("openssl"), args);
        QVERIFY2(p.waitForFinished(30000), "openssl did not finish");
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 p.readAllStandardError().constData());
    }
    // A key and a certificate request (or, with -x509, a self-signed certificate).
    QStringList newKey(const QString& name, const QString& subject)
    {
        // Gives only the leading arguments; the caller adds the output file and, for a self-signed
        // certificate, -x509. With -nodes the key is written without a passphrase, so listen() can
        // read it without asking for one.
        return {"req",    "-newkey", "ec",          "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-keyout", name + ".key", "-subj",    "/CN=" + subject};
    }
    void makeAuthority(const QString& name)
    {
        // The two days of validity count from the real system time, not from the test clock,
        // because the TLS library knows nothing of clock.wall.
        openssl(newKey(name, "Roamwise test authority " + name) +
                QStringList{"-x509", "-days", "2", "-out", name + ".pem"});
    }
    // A server certificate for san, issued by the authority ca.
    void issue(const QString& name, const QString& ca, const QString& san)
    {
        // The address or name a certificate is valid for goes into an extension file, because
        // "openssl x509 -req" does not by default carry extensions over from the request.
        QFile ext(path(name + ".ext"));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=" +
                  san.toUtf8() + "\n");
        // Closing flushes the text to disk; openssl is a separate process and could otherwise read
        // an empty file.
        ext.close();
        openssl(newKey(name, "Roamwise test server") + QStringList{"-out", name + ".csr"});
        // Signs the request made just before. -CAcreateserial creates the authority's serial
        // number file on first use, which matters for "ca" because it issues two certificates.
        openssl({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                 "-CAcreateserial", "-days", "2", "-extfile", name + ".ext", "-out",
                 name + ".pem"});
    }

    std::unique_ptr<Updates> make()
    {
        // Builds a checker on the shared clock and defaults, lets it accept the test authority and
        // points it at the test's own os-release, so results do not depend on the machine. The
        // host comes from defaults, so a test must write its entries there before calling this.
        auto updates = std::make_unique<Updates>(clock, defaults);
        updates->addCaCertificates(authority);
        updates->setOsReleasePath(path(QStringLiteral("os-release")));
        return updates;
    }
    void writeOsRelease(const QByteArray& text)
    {
        QFile f(path(QStringLiteral("os-release")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Runs one check and waits until its request has ended, however it ended.
    void ask(Updates& updates, bool force = false)
    {
        // check() must report checking() as true before it returns; otherwise the wait below would
        // succeed without a request. The wait is 10 seconds, shorter than the checker's own 15
        // second limit, so a row with a silent server has to lower that limit first.
        updates.check(force);
        QVERIFY2(updates.checking(), "no request was made");
        QTRY_VERIFY_WITH_TIMEOUT(!updates.checking(), 10000);
    }
    std::unique_ptr<TlsServer> startServer(Cert cert)
    {
        auto s = std::make_unique<TlsServer>();
        // qFatal is used because QVERIFY returns without a value and cannot stand in a function
        // that returns a pointer.
        if (!s->listen(identities.value(cert)))
            qFatal("cannot listen on 127.0.0.1");
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS backend");
        // Both authorities must exist before issue() can sign with them. Each of the three bad
        // certificates differs from the good one in a single respect (issuer, self-signing or host
        // name), so a failing row points at the check concerned.
        makeAuthority(QStringLiteral("ca"));
        makeAuthority(QStringLiteral("otherca"));
        issue(QStringLiteral("server"), QStringLiteral("ca"), QStringLiteral("IP:127.0.0.1"));
        issue(QStringLiteral("rogue"), QStringLiteral("otherca"), QStringLiteral("IP:127.0.0.1"));
        issue(QStringLiteral("elsewhere"), QStringLiteral("ca"),
              QStringLiteral("DNS:updates.example.org"));
        openssl(newKey(QStringLiteral("self"), QStringLiteral("127.0.0.1")) +
                QStringList{"-x509", "-days", "2", "-addext", "subjectAltName=IP:127.0.0.1", "-out",
                            "self.pem"});
        authority = QSslCertificate::fromPath(path(QStringLiteral("ca.pem")));
        // An empty list would make each TLS test fail for a reason hard to see; failing here stops
        // the run before the tests start.
        QCOMPARE(authority.size(), 1);
        const auto id = [this](const QString& name) {
            return Identity{path(name + ".pem"), path(name + ".key")};
        };
        identities = {{Trusted, id("server")},
                      {OtherAuthority, id("rogue")},
                      {SelfSigned, id("self")},
                      {OtherName, id("elsewhere")}};
    }

    void init()
    {
        QCoreApplication::setApplicationVersion(running);
        // Noon leaves room on both sides: restore() goes back 3600 seconds, to 11:00, and is still
        // on the same UTC day.
        clock.wall = utc(2025, 3, 7, 12);
        // The server has to be listening before its host() is stored below, since the port is not
        // known earlier.
        server = startServer(Trusted);
        // Drops whatever the previous row stored, such as installID or pingAt, which would
        // otherwise change whether and how the next check asks.
        defaults = MemoryDefaults{};
        defaults.values.insert("lang", "en");
        defaults.values.insert("updateHost", server->host());
        writeOsRelease("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n");
    }

    // Versions compare piece by piece as numbers; missing pieces count as 0 and a
    // piece that is not a number as 0. Each pair is checked both ways round.
    void newer_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("aNewer");
        QTest::addColumn<bool>("bNewer");
        // As numbers 10 is greater than 9; as text "1.10" would sort before "1.9".
        QTest::newRow("1.10 after 1.9, not as text") << "1.10"
                                                     << "1.9" << true << false;
        QTest::newRow("1.2 is 1.2.0") << "1.2"
                                      << "1.2.0" << false << false;
        QTest::newRow("1.2.1 after 1.2") << "1.2.1"
                                         << "1.2" << true << false;
        // The first piece, 2 against 1, already decides here. The next row is the one where the
        // value of "0b" matters.
        QTest::newRow("2.0b after 1.9, 0b reads 0") << "2.0b"
                                                    << "1.9" << true << false;
        QTest::newRow("2.0b is 2.0") << "2.0b"
                                     << "2.0" << false << false;
        QTest::newRow("equal strings") << "1.4.2"
                                       << "1.4.2" << false << false;
        // "1..3" is read as 1, 3. If the empty piece counted as 0 it would be 1.0.3, and 1.3 would
        // come out newer.
        QTest::newRow("empty pieces dropped") << "1..3"
                                              << "1.3" << false << false;
        // The second piece has 20 digits, more than a signed 64-bit integer holds (19 at most), so
        // it reads as 0 and the pair is 1.0 against 1.0.
        QTest::newRow("too long for 64 bits reads 0") << "1.99999999999999999999"
                                                      << "1.0" << false << false;
        QTest::newRow("empty is 0") << ""
                                    << "0.0" << false << false;
    }
    void newer()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, aNewer);
        QFETCH(bool, bNewer);
        QCOMPARE(Updates::newer(a, b), aNewer);
        // Swapping the arguments shows that the comparison is strict: equal versions must give
        // false in both directions.
        QCOMPARE(Updates::newer(b, a), bNewer);
    }

    // The server's "latest" is taken only in the form newer() reads alike on every
    // machine: ASCII digits in up to 8 pieces of up to 9 digits, joined by single
    // dots, 32 characters at most. Anything else (and anything shown from it)
    // never gets as far as the menu.
    void isVersion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("version");
        QTest::newRow("one piece") << "2" << true;
        QTest::newRow("three pieces") << "1.4.2" << true;
        QTest::newRow("eight pieces") << "1.0.0.0.0.0.0.1" << true;
        QTest::newRow("nine pieces") << "1.0.0.0.0.0.0.0.1" << false;
        QTest::newRow("nine digits") << "123456789.1" << true;
        QTest::newRow("ten digits") << "1234567890.1" << false;
        QTest::newRow("32 characters") << "123456789.123456789.123456789.12" << true;
        QTest::newRow("33 characters") << "123456789.123456789.123456789.123" << false;
        QTest::newRow("60,000 characters") << "9." + QString(59998, QLatin1Char('1')) << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("leading dot") << ".9" << false;
        QTest::newRow("trailing dot") << "9." << false;
        QTest::newRow("empty piece") << "1..3" << false;
        QTest::newRow("letters") << "2.0b" << false;
        QTest::newRow("sign") << "+2.0" << false;
        QTest::newRow("spaces") << " 2.0" << false;
        QTest::newRow("line break") << "2.0\n" << false;
        QTest::newRow("right-to-left override") << QString::fromUtf8("2.0\u202e") << false;
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0662.\u0660") << false;
        QTest::newRow("fullwidth digits") << QString::fromUtf8("\uff12.\uff10") << false;
        QTest::newRow("NUL inside") << QString::fromLatin1("2.0\0001", 5) << false;
    }
    void isVersion()
    {
        QFETCH(QString, text);
        QFETCH(bool, version);
        QCOMPARE(Updates::isVersion(text), version);
    }

    // The note keeps what a reader sees and nothing that steers the terminal, the
    // menu's layout or the direction of the text around it: controls and
    // direction marks go, a line break or tab leaves one space, and only then is
    // it cut to 80 characters and 640 code units, between characters.
    void plainNote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("note");
        const auto u = [](const char* utf8) { return QString::fromUtf8(utf8); };
        QTest::newRow("plain") << "Faster charts"
                               << "Faster charts";
        QTest::newRow("line breaks and a tab") << "Faster\r\n\ncharts\tand more"
                                               << "Faster charts and more";
        QTest::newRow("breaks at the ends") << "\n\tFaster charts\r\n"
                                            << "Faster charts";
        QTest::newRow("terminal escape") << "\x1b]0;pwned\x07\x1b[2JHi"
                                         << "]0;pwned[2JHi";
        QTest::newRow("NUL and DEL") << QString::fromLatin1("a\0b\x7f"
                                                            "c",
                                                            5)
                                     << "abc";
        QTest::newRow("C1 controls: next line, CSI") << u("a\u0085b\u009bc") << "a bc";
        QTest::newRow("line and paragraph separators") << u("a\u2028b\u2029c") << "a b c";
        QTest::newRow("right-to-left override") << u("Update\u202egpj.exe") << "Updategpj.exe";
        QTest::newRow("embeddings and pop") << u("\u202aa\u202bb\u202cc\u202dd") << "abcd";
        QTest::newRow("isolates") << u("\u2066a\u2067b\u2068c\u2069") << "abc";
        QTest::newRow("direction marks") << u("\u200ea\u200fb\u061cc") << "abc";
        QTest::newRow("Hebrew and Arabic letters stay")
            << u("\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627")
            << u("\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627");
        QTest::newRow("joined emoji stay") << u("\U0001F468\u200D\U0001F469\u200D\U0001F467 new")
                                           << u("\U0001F468\u200D\U0001F469\u200D\U0001F467 new");
        QTest::newRow("nothing but controls") << u("\u202e\x1b\n") << "";
        QTest::newRow("stripped characters do not count towards 80")
            << QString(100, QChar(0x202E)) + QString(90, QLatin1Char('a'))
            << QString(80, QLatin1Char('a'));
        // 100 letters under ten accents each: 1,100 code units in 100 characters.
        const QString accented = QString::fromUtf8("e") + QString(10, QChar(0x0301));
        QTest::newRow("heavily accented letters: 640 code units")
            << accented.repeated(100) << accented.repeated(640 / 11);
        QTest::newRow("cut just before a space")
            << QString(79, QLatin1Char('a')) + " bcd" << QString(79, QLatin1Char('a'));
        QTest::newRow("one letter under 5,000 accents")
            << QLatin1Char('e') + QString(5000, QChar(0x0301)) << "";
    }
    void plainNote()
    {
        QFETCH(QString, text);
        QFETCH(QString, note);
        QCOMPARE(Updates::plainNote(text), note);
        // A kept note is read back through the same function.
        QCOMPARE(Updates::plainNote(note), note);
    }

    // VERSION_ID as major.minor decimal integers, whatever the quoting; "0.0" when
    // the system does not say.
    void osVersion_data()
    {
        QTest::addColumn<QByteArray>("osRelease");
        QTest::addColumn<QString>("os");
        QTest::newRow("Debian 12") << QByteArray("ID=debian\nVERSION_ID=\"12\"\n") << "12.0";
        // "04" is read as an integer, so the leading zero disappears and the result is 22.4, not
        // 22.04.
        QTest::newRow("Ubuntu 22.04") << QByteArray("VERSION_ID=22.04\n") << "22.4";
        QTest::newRow("single quotes, three pieces")
            << QByteArray("VERSION_ID='3.19.1'\n") << "3.19";
        QTest::newRow("last one wins") << QByteArray("VERSION_ID=1\nVERSION_ID=2.5\n") << "2.5";
        QTest::newRow("not numbers") << QByteArray("VERSION_ID=rolling\n") << "0.0";
        QTest::newRow("no VERSION_ID") << QByteArray("ID=arch\nBUILD_ID=rolling\n") << "0.0";
        // Empty bytes are this table's sign for "no file": osVersion() then passes a path that
        // does not exist instead of the file it has just written.
        QTest::newRow("no file") << QByteArray() << "0.0";
    }
    void osVersion()
    {
        QFETCH(QByteArray, osRelease);
        QFETCH(QString, os);
        writeOsRelease(osRelease);
        const QString file =
            osRelease.isEmpty() ? path(QStringLiteral("missing")) : path("os-release");
        QCOMPARE(Updates::osVersion(file), os);
    }

    // The host setting becomes https://<host>/api/ping.php and the download
    // address beside it; anything but a bare host and port leaves checks off.
    void host_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("download");
        QTest::newRow("name") << "updates.example.org"
                              << "https://updates.example.org/api/ping.php"
                              << "https://updates.example.org/download/Roamwise.zip";
        QTest::newRow("address and port") << "127.0.0.1:8443"
                                          << "https://127.0.0.1:8443/api/ping.php"
                                          << "https://127.0.0.1:8443/download/Roamwise.zip";
        // Host names do not depend on case, and the address is expected in lower case however it
        // was typed.
        QTest::newRow("capitals") << "Updates.Example.ORG"
                                  << "https://updates.example.org/api/ping.php"
                                  << "https://updates.example.org/download/Roamwise.zip";
        QTest::newRow("empty: off") << ""
                                    << ""
                                    << "";
        // From here on each row is a setting that must be refused whole, not trimmed to a usable
        // host: both the endpoint and the download address stay empty.
        QTest::newRow("with a scheme") << "https://updates.example.org"
                                       << ""
                                       << "";
        QTest::newRow("with a path") << "updates.example.org/x"
                                     << ""
                                     << "";
        QTest::newRow("with a query") << "updates.example.org?x=1"
                                      << ""
                                      << "";
        QTest::newRow("with credentials") << "me@updates.example.org"
                                          << ""
                                          << "";
        QTest::newRow("port not a number") << "updates.example.org:https"
                                           << ""
                                           << "";
        QTest::newRow("space") << "updates example.org"
                               << ""
                               << "";
    }
    void host()
    {
        QFETCH(QString, host);
        QFETCH(QString, endpoint);
        QFETCH(QString, download);
        defaults.values.insert("updateHost", host);
        auto updates = make();
        QCOMPARE(updates->endpoint().toString(), endpoint);
        QCOMPARE(updates->downloadURL.toString(), download);
    }

    void hostFromTheBuildWithoutAnEntry()
    {
        defaults.values.remove("updateHost");
        auto updates = make();
        // A second checker is given the built-in host explicitly and the two endpoints are
        // compared, so the test holds whatever host the build was configured with, none included.
        Updates expected(clock, defaults);
        expected.setHost(Updates::builtInHost());
        QCOMPARE(updates->endpoint(), expected.endpoint());
    }

    // Off: nothing is scheduled, nothing is sent, nothing is stored (not even an
    // installation identifier, since nobody will ever be told it).
    void off_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("empty") << "";
        QTest::newRow("unusable") << "updates.example.org/x";
    }
    void off()
    {
        QFETCH(QString, host);
        defaults.values.insert("updateHost", host);
        // Taken before make(), so that anything the constructor stored would show up in the
        // comparison as well.
        const QJsonObject before = defaults.values;
        auto updates = make();
        updates->start();
        QVERIFY(!updates->timer);
        // Even a forced check must not send anything when there is no usable host.
        updates->check(true);
        QVERIFY(!updates->checking());
        QCOMPARE(defaults.values, before);
        QVERIFY(!updates->latest && !updates->note);
    }

    // One GET of /api/ping.php with id, v, lang and os in that order, the
    // program's User-Agent and no cached answer.
    void request_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QJsonValue>("storedID");
        QTest::addColumn<QByteArray>("osRelease");
        QTest::addColumn<QString>("os");
        QTest::newRow("English, new installation")
            << "en" << none << QByteArray("VERSION_ID=\"12\"\n") << "12.0";
        QTest::newRow("Russian, known installation")
            << "ru" << QJsonValue("0b6c3a2e-8f5d-4c1e-9a7b-2d4e6f8a0c1e")
            << QByteArray("VERSION_ID=22.04\n") << "22.4";
        QTest::newRow("identifier with delimiters is sent intact")
            << "en" << QJsonValue("a&v=9 b#c%41+d/ü") << QByteArray("VERSION_ID=12\n") << "12.0";
    }
    void request()
    {
        QFETCH(QString, lang);
        QFETCH(QJsonValue, storedID);
        QFETCH(QByteArray, osRelease);
        QFETCH(QString, os);
        defaults.values.insert("lang", lang);
        if (!storedID.isUndefined())
            defaults.values.insert("installID", storedID);
        writeOsRelease(osRelease);
        auto updates = make();
        ask(*updates);

        QCOMPARE(server->heads.size(), 1);
        const QByteArray head = server->heads.first();
        const QByteArray requestLine = head.left(head.indexOf("\r\n"));
        QVERIFY2(requestLine.startsWith("GET /api/ping.php?"), requestLine.constData());
        QVERIFY(requestLine.endsWith(" HTTP/1.1"));

        const QString id = defaults.values.value("installID").toString();
        if (storedID.isUndefined()) {
            static const QRegularExpression uuid4(
                "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
            QVERIFY2(uuid4.match(id).hasMatch(), qPrintable(id));
        } else {
            QCOMPARE(id, storedID.toString());
        }
        const QList<QPair<QString, QString>> expected = {
            {"id", id}, {"v", running}, {"lang", lang}, {"os", os}};
        QCOMPARE(queryItems(requestLine), expected);
        QCOMPARE(header(head, "User-Agent"), "Roamwise/" + running.toUtf8());
        QCOMPARE(header(head, "Cache-Control"), QByteArray("no-cache"));
        // The language the lang item names and no other, whatever the desktop's.
        QCOMPARE(header(head, "Accept-Language"), lang.toLatin1());
        QCOMPARE(updates->installID(), id);
    }

    // A cookie the server sets never comes back with a later check: the
    // installation's ID is all a check carries to tell it apart.
    void noCookieGoesBack()
    {
        server->body = json("{'latest':'1.4.2'}");
        server->extraHeaders = "Set-Cookie: visitor=tracked; Path=/; Secure\r\n";
        auto updates = make();
        ask(*updates, true);
        ask(*updates, true);
        QCOMPARE(server->heads.size(), 2);
        QCOMPARE(header(server->heads.last(), "Cookie"), QByteArray());
        QCOMPARE(field(updates->latest), QJsonValue("1.4.2"));
    }

    // What one answer leaves behind, starting from yesterday's answer of 1.5. A
    // failed check changes nothing at all; an answered one sets "pingAt" and
    // "pingVersion", sets or removes "latestVersion" and "latestNote", and nothing
    // else.
    void response_data()
    {
        QTest::addColumn<int>("cert");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QJsonValue>("latestVersion"); // stored; undefined: removed
        QTest::addColumn<QJsonValue>("latest");        // undefined: none
        QTest::addColumn<QJsonValue>("note");          // field and stored; undefined: none
        QTest::addColumn<QString>("download");         // "" unchanged; {host} the endpoint's

        const auto answer = [](const char* name, const QByteArray& body) -> QTestData& {
            return QTest::newRow(name) << int(Trusted) << int(WithLength) << 200 << body << true;
        };
        const auto failure = [&](const char* name, int cert, int mode, int status,
                                 const QByteArray& body) {
            QTest::newRow(name) << cert << mode << status << body << false << none << none << none
                                << QString();
        };
        const QByteArray huge = json("{'latest':'9.9','note':'") + QByteArray(4 << 20, 'x') + "\"}";
        const QByteArray a120 = QByteArray(120, 'a');

        answer(
            "newer version",
            json("{'latest':'1.4.2','note':'Faster charts','url':'https://{host}/dl/1.4.2.zip'}"))
            << QJsonValue("1.4.2") << QJsonValue("1.4.2") << QJsonValue("Faster charts")
            << "https://{host}/dl/1.4.2.zip";
        answer("latest is the running version", json("{'latest':'1.3.0','note':'All set'}"))
            << QJsonValue("1.3.0") << none << QJsonValue("All set") << "";
        answer("latest is older", json("{'latest':'1.2.9'}"))
            << QJsonValue("1.2.9") << none << none << "";
        answer("no latest", json("{'note':'Hello'}")) << none << none << QJsonValue("Hello") << "";
        answer("empty object", "{}") << none << none << none << "";
        answer("note and url of the wrong type", json("{'note':['a'],'url':true}"))
            << none << none << none << "";
        answer("latest of 32 characters", json("{'latest':'123456789.123456789.123456789.12'}"))
            << QJsonValue("123456789.123456789.123456789.12")
            << QJsonValue("123456789.123456789.123456789.12") << none << "";
        answer("note with line breaks, escapes and an override",
               json("{'latest':'1.4.2','note':'Faster\\r\\ncharts\\u001b[2J \\u202egpj.exe'}"))
            << QJsonValue("1.4.2") << QJsonValue("1.4.2") << QJsonValue("Faster charts[2J gpj.exe")
            << "";
        answer("other members ignored", json("{'latest':'2.0','extra':{'a':1}}"))
            << QJsonValue("2.0") << QJsonValue("2.0") << none << "";
        answer("note of 120 characters", json("{'latest':'1.4.2','note':'") + a120 + "\"}")
            << QJsonValue("1.4.2") << QJsonValue("1.4.2")
            << QJsonValue(QString(80, QLatin1Char('a'))) << "";
        answer("note cut after a whole emoji", json("{'note':'") + QByteArray(79, 'a') +
                                                   "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" + "b\"}")
            << none << none
            << QJsonValue(QString(79, QLatin1Char('a')) + QString::fromUtf8("\U0001F44D\U0001F3FD"))
            << "";
        answer("url with plain http", json("{'latest':'1.4.2','url':'http://{host}/dl/x.zip'}"))
            << QJsonValue("1.4.2") << QJsonValue("1.4.2") << none << "";
        // Downloads are often served from another host than the check's.
        answer("url https on another host",
               json("{'latest':'1.4.2','url':'https://downloads.example.org/x.zip'}"))
            << QJsonValue("1.4.2") << QJsonValue("1.4.2") << none
            << "https://downloads.example.org/x.zip";
        answer("url https on another port",
               json("{'latest':'1.4.2','url':'https://127.0.0.1:1/x.zip'}"))
            << QJsonValue("1.4.2") << QJsonValue("1.4.2") << none << "https://127.0.0.1:1/x.zip";
        answer("url https with our host as user name",
               json("{'latest':'1.4.2','url':'https://{host}@downloads.example.org/x.zip'}"))
            << QJsonValue("1.4.2") << QJsonValue("1.4.2") << none << "";
        answer("url not an address", json("{'latest':'1.4.2','url':'see the website'}"))
            << QJsonValue("1.4.2") << QJsonValue("1.4.2") << none << "";
        answer("body just under the cap",
               json("{'latest':'1.4.2','pad':'") + QByteArray(60 * 1024, 'p') + "\"}")
            << QJsonValue("1.4.2") << QJsonValue("1.4.2") << none << "";

        // A version the comparison cannot read refuses the whole answer.
        failure("latest of 60,000 characters", Trusted, WithLength, 200,
                json("{'latest':'9.") + QByteArray(59998, '1') + json("','note':'x'}"));
        failure("latest with a right-to-left override", Trusted, WithLength, 200,
                json("{'latest':'9.9\\u202e','note':'x'}"));
        failure("latest with a line break", Trusted, WithLength, 200,
                json("{'latest':'9.9\\n','note':'x'}"));
        failure("latest not a string", Trusted, WithLength, 200, json("{'latest':142}"));
        failure("latest null", Trusted, WithLength, 200, json("{'latest':null,'note':'x'}"));
        failure("status 500", Trusted, WithLength, 500, json("{'latest':'9.9','note':'x'}"));
        failure("status 404", Trusted, WithLength, 404, json("{'latest':'9.9','note':'x'}"));
        failure("not JSON", Trusted, WithLength, 200, "<html>latest: 9.9</html>");
        failure("JSON but not an object", Trusted, WithLength, 200, json("[{'latest':'9.9'}]"));
        failure("4 MB announced by its length", Trusted, WithLength, 200, huge);
        failure("4 MB without a length", Trusted, UntilClose, 200, huge);
        failure("no answer: timed out", Trusted, Silent, 200, "{}");
        failure("a byte at a time: the whole request's limit", Trusted, Drip, 200,
                json("{'latest':'9.9','note':'x'}") + QByteArray(200, ' '));
        failure("nothing listening", Trusted, Nowhere, 200, "{}");
        failure("certificate from another authority", OtherAuthority, WithLength, 200,
                json("{'latest':'9.9'}"));
        failure("self-signed certificate", SelfSigned, WithLength, 200, json("{'latest':'9.9'}"));
        failure("certificate for another host", OtherName, WithLength, 200,
                json("{'latest':'9.9'}"));
    }
    void response()
    {
        QFETCH(int, cert);
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, answered);
        QFETCH(QJsonValue, latestVersion);
        QFETCH(QJsonValue, latest);
        QFETCH(QJsonValue, note);
        QFETCH(QString, download);

        // Yesterday's answer, from the trusted server.
        clock.wall = utc(2025, 3, 6, 9);
        auto updates = make();
        server->body = json("{'latest':'1.5','note':'Old news','url':'https://") +
                       server->host().toUtf8() + json("/dl/1.5.zip'}");
        ask(*updates);
        QCOMPARE(field(updates->latest), QJsonValue("1.5"));

        // Today's, from the server of this row.
        std::unique_ptr<TlsServer> other;
        TlsServer* answering = server.get();
        if (mode == Nowhere) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            updates->setHost(QStringLiteral("127.0.0.1:%1").arg(probe.serverPort()));
        } else if (cert != Trusted) {
            other = startServer(Cert(cert));
            answering = other.get();
            updates->setHost(other->host());
        }
        const QString host = updates->endpoint().authority();
        answering->status = status;
        answering->body = body.replace("{host}", host.toUtf8());
        answering->mode = Mode(mode);
        answering->heads.clear();
        if (mode == Silent)
            updates->setTimeoutMs(300);
        if (mode == Drip)
            updates->setRequestLimitMs(1500);

        const QJsonObject before = defaults.values;
        const QJsonValue latestBefore = field(updates->latest);
        const QJsonValue noteBefore = field(updates->note);
        const QUrl downloadBefore = updates->downloadURL;

        clock.wall = utc(2025, 3, 7, 8, 30);
        ask(*updates);

        if (!answered) {
            QCOMPARE(defaults.values, before);
            QCOMPARE(field(updates->latest), latestBefore);
            QCOMPARE(field(updates->note), noteBefore);
            QCOMPARE(updates->downloadURL, downloadBefore);
            // An untrusted server never even sees the request and its identifiers.
            if (cert != Trusted)
                QCOMPARE(answering->heads.size(), 0);
            // Given up while the answer was still coming, not refused once it came.
            if (mode == Drip)
                QVERIFY2(answering->dripped < body.size(),
                         qPrintable(QString::number(answering->dripped)));
            return;
        }
        QJsonObject expected = before;
        expected.insert("pingAt", double(clock.wall.toSecsSinceEpoch()));
        expected.insert("pingVersion", running);
        expected.remove("latestVersion");
        expected.remove("latestNote");
        if (!latestVersion.isUndefined())
            expected.insert("latestVersion", latestVersion);
        if (!note.isUndefined())
            expected.insert("latestNote", note);
        QCOMPARE(defaults.values, expected);
        QCOMPARE(field(updates->latest), latest);
        QCOMPARE(field(updates->note), note);
        QCOMPARE(updates->downloadURL,
                 download.isEmpty() ? downloadBefore : QUrl(download.replace("{host}", host)));
    }

    // The endpoint is asked at most once per UTC day and running version; in
    // between, a check (as after a second launch) takes the stored answer.
    void daily_data()
    {
        QTest::addColumn<QDateTime>("pinged");
        QTest::addColumn<QDateTime>("checked");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("asks");
        const QTimeZone berlin("Europe/Berlin");
        QTest::newRow("an hour later")
            << utc(2025, 3, 7, 12) << utc(2025, 3, 7, 13) << running << false << false;
        QTest::newRow("first and last second of a UTC day")
            << utc(2025, 3, 7, 0, 0, 0) << utc(2025, 3, 7, 23, 59, 59) << running << false << false;
        QTest::newRow("just after UTC midnight")
            << utc(2025, 3, 7, 23, 59) << utc(2025, 3, 8, 0, 0, 1) << running << false << true;
        // Berlin is one hour ahead of UTC in winter: 00:30 there is 23:30 UTC on the day before,
        // while 02:00 is 01:00 UTC, so a UTC midnight lies between them.
        QTest::newRow("same day in Berlin, not in UTC")
            << QDateTime(QDate(2025, 3, 7), QTime(0, 30), berlin)
            << QDateTime(QDate(2025, 3, 7), QTime(2, 0), berlin) << running << false << true;
        // The reverse case: 23:30 and 00:30 in Berlin are 22:30 and 23:30 UTC, both on the same
        // UTC day.
        QTest::newRow("next day in Berlin, same in UTC")
            << QDateTime(QDate(2025, 3, 7), QTime(23, 30), berlin)
            << QDateTime(QDate(2025, 3, 8), QTime(0, 30), berlin) << running << false << false;
        // A different day is enough to ask again; it need not be a later one. Otherwise a clock
        // once set ahead would hold back checks until that day came.
        QTest::newRow("clock set back a day")
            << utc(2025, 3, 7, 12) << utc(2025, 3, 6, 12) << running << false << true;
        QTest::newRow("program updated the same day")
            << utc(2025, 3, 7, 12) << utc(2025, 3, 7, 13) << "1.4.0" << false << true;
        QTest::newRow("forced") << utc(2025, 3, 7, 12) << utc(2025, 3, 7, 13) << running << true
                                << true;
    }
    void daily()
    {
        QFETCH(QDateTime, pinged);
        QFETCH(QDateTime, checked);
        QFETCH(QString, version);
        QFETCH(bool, force);
        QFETCH(bool, asks);
        server->body = json("{'latest':'1.4.2','note':'Faster charts'}");
        clock.wall = pinged;
        // The temporary checker lives until the end of this statement, so through the whole check,
        // and is then gone, as after quitting the program.
        ask(*make());
        QCOMPARE(server->heads.size(), 1);

        QCoreApplication::setApplicationVersion(version);
        clock.wall = checked;
        const QJsonObject before = defaults.values;
        // A new checker on the same defaults plays the part of the next launch: what it knows of
        // the earlier answer can only come from what was stored.
        auto updates = make();
        if (asks) {
            ask(*updates, force);
            QCOMPARE(server->heads.size(), 2);
            // Item 1 of the query is "v", which must name the version running now and not the one
            // that asked first.
            QCOMPARE(queryItems(server->heads.last()).value(1).second, version);
        } else {
            updates->check(force);
            QVERIFY(!updates->checking());
            QCOMPARE(defaults.values, before);
        }
        // Holds for each row, whether asked again or restored: 1.4.2 is newer than both 1.3.0 and
        // the 1.4.0 of the updated program.
        QCOMPARE(field(updates->latest), QJsonValue("1.4.2"));
        QCOMPARE(field(updates->note), QJsonValue("Faster charts"));
    }

    // The stored answer is trusted no more than a fresh one: "latest" only when it
    // is newer than the running version, each entry only when it is a string.
    void restore_data()
    {
        QTest::addColumn<QJsonValue>("latestVersion");
        QTest::addColumn<QJsonValue>("latestNote");
        QTest::addColumn<QJsonValue>("latest");
        QTest::addColumn<QJsonValue>("note");
        QTest::newRow("newer") << QJsonValue("1.4") << QJsonValue("Hi") << QJsonValue("1.4")
                               << QJsonValue("Hi");
        QTest::newRow("the running version") << QJsonValue("1.3") << none << none << none;
        QTest::newRow("not strings") << QJsonValue(2) << QJsonValue(true) << none << none;
        // What an earlier release kept of a hostile answer.
        QTest::newRow("a version of 60,000 characters")
            << QJsonValue("9." + QString(59998, QLatin1Char('1'))) << none << none << none;
        QTest::newRow("a version with an override")
            << QJsonValue(QString::fromUtf8("9.9\u202e")) << none << none << none;
        QTest::newRow("a note with controls")
            << QJsonValue("1.4") << QJsonValue(QString::fromUtf8("New\n\u2067charts\u2069\x07"))
            << QJsonValue("1.4") << QJsonValue("New charts");
        QTest::newRow("nothing stored") << none << none << none << none;
    }
    void restore()
    {
        QFETCH(QJsonValue, latestVersion);
        QFETCH(QJsonValue, latestNote);
        QFETCH(QJsonValue, latest);
        QFETCH(QJsonValue, note);
        defaults.values.insert("pingAt", double(clock.wall.toSecsSinceEpoch() - 3600));
        defaults.values.insert("pingVersion", running);
        if (!latestVersion.isUndefined())
            defaults.values.insert("latestVersion", latestVersion);
        if (!latestNote.isUndefined())
            defaults.values.insert("latestNote", latestNote);
        const QJsonObject before = defaults.values;
        auto updates = make();
        updates->check(false);
        QVERIFY(!updates->checking());
        QCOMPARE(field(updates->latest), latest);
        QCOMPARE(field(updates->note), note);
        QCOMPARE(defaults.values, before);
    }

    // start() asks a few seconds after launch and then keeps an hourly timer.
    void startAsksSoonAndThenHourly()
    {
        server->body = json("{'latest':'1.4.2'}");
        auto updates = make();
        updates->start();
        QVERIFY(updates->timer && updates->timer->isActive());
        QCOMPARE(updates->timer->interval(), Updates::checkIntervalMs);
        QCOMPARE(server->heads.size(), 0);
        // The 15 seconds cover the delay after start() as well as the request itself.
        QTRY_COMPARE_WITH_TIMEOUT(field(updates->latest), QJsonValue("1.4.2"), 15000);
        QCOMPARE(server->heads.size(), 1);
    }

    // Handed no authority of its own, the checker trusts the system's store alone,
    // where the test's authority is not: no request is made to its server.
    void withoutOwnAuthorityTheSystemDecides()
    {
        server->body = json("{'latest':'9.9'}");
        Updates updates(clock, defaults);
        updates.setOsReleasePath(path(QStringLiteral("os-release")));
        ask(updates);
        QCOMPARE(server->heads.size(), 0);
        QVERIFY(!updates.latest);
        QVERIFY(!defaults.values.contains("pingAt"));
    }

    // An endpoint that takes the request and never answers: the check gives up
    // after its 15 seconds, changing nothing, and the program's own timers keep
    // their pace meanwhile (the check never blocks the thread).
    void silentEndpointGivesUpAfterFifteenSeconds()
    {
        server->mode = Silent;
        auto updates = make();
        const QJsonObject before = defaults.values;
        QElapsedTimer waited;
        waited.start();
        int ticks = 0;
        qint64 longestGap = 0;
        qint64 lastTick = 0;
        QTimer beat;
        // The timer runs on the same thread as the check, so a blocking call there would delay its
        // ticks and show up in longestGap.
        connect(&beat, &QTimer::timeout, this, [&] {
            ++ticks;
            longestGap = std::max(longestGap, waited.elapsed() - lastTick);
            lastTick = waited.elapsed();
        });
        beat.start(100);
        updates->check(true);
        QVERIFY(updates->checking());
        // Waits well past the 15 second limit, so that a check which gives up a little late still
        // passes.
        QTRY_VERIFY_WITH_TIMEOUT(!updates->checking(), 25000);
        // Qt keeps the transfer timeout on a coarse timer, good to 5%.
        QVERIFY2(waited.elapsed() >= Updates::timeoutMs * 95 / 100,
                 qPrintable(QString::number(waited.elapsed())));
        // The server did receive the request, so the check ended for want of an answer and not
        // because the connection failed.
        QCOMPARE(server->heads.size(), 1);
        // Nothing but the identifier the request carried.
        QJsonObject after = defaults.values;
        // init() left no identifier, so the check had to create and store one before sending; it
        // is the one change a failed check may leave.
        after.remove("installID");
        QCOMPARE(after, before);
        QVERIFY(!updates->latest);
        // A beat every 100 ms all along; a blocked thread would show as one long gap.
        QVERIFY2(longestGap < 5000, qPrintable(QString::number(longestGap)));
        // About 150 ticks fit into 15 seconds at one per 100 ms; asking for more than 50 leaves
        // room for a busy machine.
        QVERIFY(ticks > 50);
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop that sockets and timers
// need without requiring a display.
QTEST_GUILESS_MAIN(TestUpdates)
#include "tst_updates.moc"
