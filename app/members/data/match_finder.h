#pragma once
// The first matches of a typed text over the members list, for the check-in name search
// and the member form's suggestions. A long list is searched on the thread pool so that a
// keystroke never waits for it: only the newest request's result is delivered, and none
// once the finder (and the screen that owns it) is gone.
#include "app/members/data/members_repository.h"

#include <QObject>

#include <functional>
#include <optional>

namespace korvane::members {

class MatchFinder : public QObject {
public:
    // The list searched and where the matches stand in it.
    using Found = std::function<void(const QList<MemberListItem>& items, const QList<qsizetype>& hits)>;
    MatchFinder(qsizetype limit, Found found, QObject* parent = nullptr);
    ~MatchFinder() override;

    // Lists longer than this are searched on the pool; shorter ones at once.
    void setInlineLimit(qsizetype limit) { inlineLimit_ = limit; }
    // Newest wins: a search still running for an older request is dropped when it ends.
    void find(QList<MemberListItem> items, QString query, QString skipId = {});
    // No result of an earlier request arrives any more.
    void cancel();
    bool searching() const { return running_ || pending_.has_value(); }
    int dropped() const { return dropped_; }

private:
    struct Request {
        QList<MemberListItem> items;
        QString query, skipId;
    };
    void start();

    qsizetype limit_;
    Found found_;
    qsizetype inlineLimit_ = 2000;
    quint64 generation_ = 0;
    bool running_ = false;
    std::optional<Request> pending_;
    int dropped_ = 0;
};

}  // namespace korvane::members
