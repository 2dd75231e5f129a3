/*
 * Runs text searches over the members list, at once for a short list and on the thread pool for a
 * long one. At most one pool search runs at a time, and a newer long request waits in a single
 * slot, replacing what waited there. The generation counter decides whether a finished search is
 * still wanted.
 */
#include "app/members/data/match_finder.h"

#include "app/members/data/members_filter.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane::members {

namespace {
struct Searched {
    QList<MemberListItem> items;
    QList<qsizetype> hits;
};
}  // namespace

MatchFinder::MatchFinder(qsizetype limit, Found found, QObject* parent)
    : QObject(parent), limit_(limit), found_(std::move(found))
{
}

MatchFinder::~MatchFinder()
{
    // A request not started yet may hold the last reference to a list replaced meanwhile.
    if (pending_ && pending_->items.size() > inlineLimit_) releaseOnPool(std::move(pending_->items));
}

void MatchFinder::find(QList<MemberListItem> items, QString query, QString skipId)
{
    // Raised for inline searches too, so an older pool result cannot overwrite this one. If a
    // search started at generation 5 ends when the counter is 6, it is dropped.
    ++generation_;
    if (items.size() <= inlineLimit_) {
        pending_.reset();
        const QList<qsizetype> hits = firstMatches(items, query, limit_, skipId);
        found_(items, hits);
        return;
    }
    pending_ = Request{std::move(items), std::move(query), std::move(skipId)};
    if (!running_) start();
}

void MatchFinder::cancel()
{
    ++generation_;
    if (pending_ && pending_->items.size() > inlineLimit_) releaseOnPool(std::move(pending_->items));
    pending_.reset();
}

void MatchFinder::start()
{
    running_ = true;
    const quint64 generation = generation_;
    auto job = [request = std::move(*pending_), limit = limit_]() mutable {
        Searched out;
        out.hits = firstMatches(request.items, request.query, limit, request.skipId);
        out.items = std::move(request.items);
        return out;
    };
    pending_.reset();
    // A child: when the finder goes first, the result is never read and the list it holds
    // is freed with the task.
    auto* watcher = new QFutureWatcher<Searched>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        Searched searched = watcher->future().takeResult();
        watcher->deleteLater();
        // Cleared before the callback: if that calls find() with a long list, the new search
        // starts there and empties the slot, so the check below does not start a second.
        running_ = false;
        if (generation != generation_) {
            ++dropped_;
        } else {
            found_(searched.items, searched.hits);
        }
        releaseOnPool(std::move(searched.items));
        if (pending_) start();
    });
    watcher->setFuture(QtConcurrent::run(std::move(job)));
}

}  // namespace korvane::members
