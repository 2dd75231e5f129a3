/*
 * Opens links that pass the app's link check through an opener function given at construction; an
 * empty opener is replaced by the system's own handler.
 */
#pragma once
#include "platform/plugins/api/url_launcher.h"

#include <QObject>
#include <functional>

namespace korvane::platform {

class QtUrlLauncher : public QObject, public UrlLauncher {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::UrlLauncher)
public:
    using Opener = std::function<bool(const QUrl&)>;
    explicit QtUrlLauncher(QObject* parent = nullptr, Opener opener = {});
    bool canLaunch(const QUrl& url) const override;
    bool launch(const QUrl& url) override;

private:
    Opener opener_;
};

}  // namespace korvane::platform
