#pragma once
// Publishes a fake as a plug-in's service for one test, as a host would register the
// real one, and takes it down again at the end.
#include "platform/plugins/api/services.h"

#include <QString>

namespace korvane::test {

template <class Fake>
class PublishedService {
public:
    explicit PublishedService(const char* name) : name_(QString::fromLatin1(name)), fake_(new Fake)
    {
        platform::registerService(name_, fake_);
    }
    ~PublishedService() { platform::unregisterService(name_); }
    PublishedService(const PublishedService&) = delete;
    PublishedService& operator=(const PublishedService&) = delete;

    Fake* operator->() const { return fake_; }
    Fake& operator*() const { return *fake_; }

private:
    QString name_;
    Fake* fake_;  // the application object owns it
};

}  // namespace korvane::test
