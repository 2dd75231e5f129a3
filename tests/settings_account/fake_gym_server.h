#pragma once
// A gym server in the test's hands: every request is recorded, each path answers what the
// test scripted (or throws what it was told to), and status reads can be held back.
#include "app/server/api_client.h"
#include "app/server/api_error.h"

#include <qcoro/qcorotimer.h>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

namespace korvane::test {

class FakeGymServer : public server::ApiClient {
public:
    struct Sent {
        QString method;
        QString path;
        QJsonObject body;
    };
    QList<Sent> sent;
    // "GET /gym/whatsapp" → the whole answer (with its "data"), or a throw.
    QMap<QString, std::function<QJsonObject()>> answers;
    // While set, GET "/gym/whatsapp" waits before answering.
    bool holdStatus = false;
    int inFlight = 0;

    QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, server::ApiBody body, server::Query) override
    {
        QJsonObject object;
        if (const auto* o = std::get_if<QJsonObject>(&body)) object = *o;
        sent.append({QString::fromLatin1(method), path, object});
        const QString key = QString::fromLatin1(method) + QLatin1Char(' ') + path;
        ++inFlight;
        struct Done {
            int& n;
            ~Done() { --n; }
        } done{inFlight};
        if (path == QStringLiteral("/gym/whatsapp") && holdStatus) {
            while (holdStatus) co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        }
        const auto answer = answers.value(key);
        if (!answer) throw server::ApiException(server::ApiErrorCode::notFound);
        co_return answer();
    }
    QCoro::Task<> download(QUrl, QString) override
    {
        throw server::ApiException(server::ApiErrorCode::network);
        co_return;
    }

    QList<Sent> to(const QString& method, const QString& path) const
    {
        QList<Sent> out;
        for (const Sent& s : sent)
            if (s.method == method && s.path == path) out << s;
        return out;
    }
};

inline QJsonObject dataAnswer(const QJsonObject& data)
{
    return QJsonObject{{"data", data}};
}

}  // namespace korvane::test
