#include "core/URLChecker.h"

#include <QTest>

class TestURLChecker : public QObject
{
    Q_OBJECT

private slots:
    void validateURLString_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        QTest::newRow("host only") << "www.apple.com"
                                   << "http://www.apple.com";
        // A host with no dot gets ".com", here and after a scheme, before a path or before a port.
        QTest::newRow("single word") << "apple"
                                     << "http://apple.com";
        QTest::newRow("http kept") << "http://example.org/a"
                                   << "http://example.org/a";
        QTest::newRow("https kept") << "https://shop.example.net"
                                    << "https://shop.example.net";
        QTest::newRow("scheme, word host") << "https://intranet/x"
                                           << "https://intranet.com/x";
        QTest::newRow("pieces follow") << "example.com/a/b/c.html"
                                       << "http://example.com/a/b/c.html";
        // Every run of slashes shrinks to one, and the trailing slash is dropped, so the path ends
        // at "b".
        QTest::newRow("runs of slashes") << "http:////example.com//a///b/"
                                         << "http://example.com/a/b";
        QTest::newRow("leading slashes") << "//example.com"
                                         << "http://example.com";
        QTest::newRow("word then path") << "amazon/gp/help"
                                        << "http://amazon.com/gp/help";
        QTest::newRow("query kept") << "example.com/s?q=a&b=c"
                                    << "http://example.com/s?q=a&b=c";
        // These four rows have no host after cleaning, so the result is empty instead of a bare
        // scheme.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only slashes") << "///"
                                      << "";
        QTest::newRow("scheme without host") << "http://"
                                             << "";
        QTest::newRow("https without host") << "https:"
                                            << "";
        // Only the scheme is lower-cased; the host and path keep their capitals.
        QTest::newRow("scheme in capitals") << "HTTP://Example.com/A"
                                            << "http://Example.com/A";
        QTest::newRow("blanks around") << "  example.com  "
                                       << "http://example.com";
        QTest::newRow("other scheme kept") << "ftp://files.example.com/x"
                                           << "ftp://files.example.com/x";
        QTest::newRow("mail address kept") << "mailto:help@example.com"
                                           << "mailto:help@example.com";
        QTest::newRow("host with port") << "example.com:8080/x"
                                        << "http://example.com:8080/x";
        // The ".com" goes between the host and the port, giving "localhost.com:8080".
        QTest::newRow("word host with port") << "localhost:8080"
                                             << "http://localhost.com:8080";
        // The script scheme is refused even when slashes make the rest look like a host.
        QTest::newRow("script with slashes refused") << "javascript://example.com/%0Aalert(1)"
                                                     << "";
        QTest::newRow("script refused") << "javascript:alert(1)"
                                        << "";
        // Neither capitals nor a leading blank get a script address through.
        QTest::newRow("script in capitals refused") << " JavaScript:alert(1)"
                                                    << "";
        QTest::newRow("data refused") << "data:text/html,<script>alert(1)</script>"
                                      << "";
        QTest::newRow("file refused") << "file:///etc/passwd"
                                      << "";
        // about:blank is kept, while data and file addresses are refused.
        QTest::newRow("blank page kept") << "about:blank"
                                         << "about:blank";
    }

    void validateURLString()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QCOMPARE(URLChecker::validateURLString(typed), address);
    }

    // Websites of web groups and the browser's address field take web
    // addresses only, and say why they refuse another.
    void validateWebURLString_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        QTest::newRow("host") << "shop.example.com"
                              << "http://shop.example.com";
        QTest::newRow("https") << "https://shop.example.com/a"
                               << "https://shop.example.com/a";
        // A dotted numeric host with a port is kept as typed, apart from the scheme that is added.
        QTest::newRow("port") << "127.0.0.1:8080/x"
                              << "http://127.0.0.1:8080/x";
        QTest::newRow("script") << "javascript:alert(document.cookie)"
                                << "";
        QTest::newRow("script with slashes") << "javascript://x/%0Aalert(1)"
                                             << "";
        QTest::newRow("data") << "data:text/html;base64,PHNjcmlwdD4="
                              << "";
        QTest::newRow("file") << "file:///home"
                              << "";
        // ftp and mailto pass the general check but are refused here.
        QTest::newRow("ftp") << "ftp://files.example.com"
                             << "";
        QTest::newRow("mail") << "mailto:shop@example.com"
                              << "";
        // Blanks alone give an empty result, and the test still expects a reason.
        QTest::newRow("empty") << "  "
                               << "";
    }

    void validateWebURLString()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        // Seeded non-empty so the test proves an accepted address clears the reason rather than
        // leaving it unchanged.
        QString problem = QStringLiteral("stale");
        QCOMPARE(URLChecker::validateWebURLString(typed, &problem), address);
        // A reason is given exactly when the result is empty.
        QCOMPARE(problem.isEmpty(), !address.isEmpty());
        // For refused non-blank input, the reason must quote at least its first 20 characters
        // after trimming.
        if (!typed.trimmed().isEmpty() && address.isEmpty())
            QVERIFY2(problem.contains(typed.trimmed().left(20)), qPrintable(problem));
    }
};

// Runs the tests under a QCoreApplication with no GUI; the moc include serves the Q_OBJECT class
// declared in this file.
QTEST_GUILESS_MAIN(TestURLChecker)
#include "tst_urlchecker.moc"
