/*
 * Serves canned HTTP replies on 127.0.0.1. route and page register one reply per request path.
 * Each connection's bytes are collected until a blank line ends the headers; then the path in the
 * request line picks a reply, or a 404 when no route matches. Every request is counted per path,
 * unknown paths included, for requests(). A reply closes the connection after it is written unless
 * keepOpen is set.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A tiny HTTP server on 127.0.0.1 for the browser's tests: each path answers
// with fixed headers and body; everything else is 404.
class LocalHttpServer : public QObject
{
public:
    struct Reply
    {
        // This is the Content-Type that is sent unless it is changed.
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QByteArray extraHeaders; // "Name: value\r\n" lines
        // When false, no Content-Length is sent, so the body ends only when the connection closes.
        bool sendLength = true;
        // Announce this many bytes instead of the body's size (a transfer cut short).
        qint64 declaredLength = -1;
        // Send what there is and leave the connection open (a transfer that never ends).
        bool keepOpen = false;
    };

    LocalHttpServer()
    {
        // With no port given, the system picks a free one, and url reads it back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Parented to the server, so each socket goes with it.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    void route(const QString &path, const Reply &reply) { m_routes.insert(path, reply); }
    void page(const QString &path, const QString &title, const QString &body = {})
    {
        Reply reply;
        // A null title gives an empty head, while an empty but non-null title still writes an
        // empty title element.
        reply.body = QStringLiteral("<html><head>%1</head><body>%2</body></html>")
                         .arg(title.isNull() ? QString() : QStringLiteral("<title>%1</title>").arg(title), body)
                         .toUtf8();
        route(path, reply);
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int requests(const QString &path) const { return m_counts.value(path); }

private:
    void serve(QTcpSocket *socket)
    {
        // A request can arrive over several reads, so its bytes wait here per socket.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // A request line such as "GET /one HTTP/1.1" splits on spaces, and element 1 is the path,
        // including any query.
        const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        // Anything after the headers is discarded with the rest of the buffer.
        buffer.clear();
        const QString path = line.size() > 1 ? QString::fromUtf8(line.at(1)) : QString();
        m_counts[path] += 1;
        QByteArray out;
        if (!m_routes.contains(path)) {
            // The length of 9 matches the body "Not Found".
            out = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\nConnection: "
                  "close\r\n\r\nNot Found";
        } else {
            const Reply &reply = m_routes[path];
            out = "HTTP/1.1 200 OK\r\nContent-Type: " + reply.contentType + "\r\n" + reply.extraHeaders;
            if (reply.sendLength)
                out += "Content-Length: "
                    + QByteArray::number(reply.declaredLength >= 0 ? reply.declaredLength : reply.body.size()) + "\r\n";
            out += "Connection: close\r\n\r\n" + reply.body;
            if (reply.keepOpen) {
                socket->write(out);
                // Returns without disconnecting, so the connection stays open.
                return;
            }
        }
        socket->write(out);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Reply> m_routes;
    QHash<QString, int> m_counts;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
