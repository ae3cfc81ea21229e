#pragma once

// A small HTTP server on 127.0.0.1 that answers from a route table, for the
// lookup services' recorded answers. It lives on the thread that made it;
// requests are answered while that thread runs its event loop.

#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <optional>

class LocalHttpServer : public QTcpServer
{
public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QMap<QByteArray, QByteArray> headers;
    };
    struct Request
    {
        QByteArray target; // path and query as sent
        QMap<QByteArray, QByteArray> headers; // lower-case names
    };

    LocalHttpServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

    static QByteArray recorded(const QString &name)
    {
        QFile f(QStringLiteral(STASHLY_SHARED_DIR "/testdata/formats/lookup/") + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A route by path alone (any query) or by path and query ("path?query").
    void route(const QByteArray &target, Response response) { m_routes.insert(target, std::move(response)); }
    void route(const QByteArray &target, int status, const QByteArray &body,
               const QByteArray &type = "application/json")
    {
        route(target, Response { status, body, { { "Content-Type", type } } });
    }

    // Asked first for every request; none: the route table answers.
    std::function<std::optional<Response>(const Request &)> handler;

    QList<Request> requests;
    int requestsTo(const QByteArray &path) const
    {
        int n = 0;
        for (const Request &r : requests)
            n += r.target.split('?').first() == path;
        return n;
    }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        Request request;
        request.target = lines.first().split(' ').value(1);
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        requests << request;
        m_buffers.remove(socket);
        const QByteArray path = request.target.split('?').first();
        Response response { 404, "{}", {} };
        if (const std::optional<Response> handled = handler ? handler(request) : std::nullopt)
            response = *handled;
        else if (m_routes.contains(request.target))
            response = m_routes.value(request.target);
        else if (m_routes.contains(path))
            response = m_routes.value(path);
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
        for (auto it = response.headers.cbegin(); it != response.headers.cend(); ++it)
            out += it.key() + ": " + it.value() + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += response.body;
        socket->write(out);
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QHash<QByteArray, Response> m_routes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
