#pragma once
// The app's router: the root page stack (the shell, or top-level pages over or
// instead of it) and one page stack per shell branch, each kept while another
// branch shows. Every navigation passes the redirect guard. QML stack views replay
// the changes it announces.
#include "app/frame/routes.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <functional>

namespace korvane::root {

struct PageEntry {
    int id = 0;
    QString location;                          // with its query
    QString path;                              // without the query
    const frame::RouteEntry* route = nullptr;  // null for the error page
    QHash<QString, QString> params;
    QHash<QString, QString> query;
    QString error;  // the error page's reason

    QVariantMap toVariant() const;
};

// What a route hands to its screen, from the path parameters and the query.
QVariantMap screenArguments(const frame::RouteEntry& route, const QHash<QString, QString>& params,
                            const QHash<QString, QString>& query);

class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app root")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(int currentBranch READ currentBranch NOTIFY currentBranchChanged)
    Q_PROPERTY(bool shellShown READ shellShown NOTIFY locationChanged)
public:
    using Guard = std::function<frame::RedirectOutcome(const QString& path)>;
    static constexpr int kBranches = 4;

    explicit Router(Guard guard, QObject* parent = nullptr);

    // Shows the initial location ("/splash" unless the platform gave another).
    void start(const QString& initial = QStringLiteral("/splash"));

    QString location() const;
    int currentBranch() const { return currentBranch_; }
    bool shellShown() const { return !root_.isEmpty() && root_.first().shell; }

    // Replaces the stacks with the pages of `location`.
    Q_INVOKABLE void go(const QString& location);
    // Puts the page of `location` on top of the stack it belongs to.
    Q_INVOKABLE void push(const QString& location);
    // Pushes a named route with its path parameters.
    Q_INVOKABLE void pushNamed(const QString& name, const QVariantMap& params = {});
    // Takes the current page away and pushes a named route in its place, so that Back
    // from the new page leads to where the old one was opened from.
    Q_INVOKABLE void replaceNamed(const QString& name, const QVariantMap& params = {});
    // True when some stack has a page above its first one.
    Q_INVOKABLE bool canPop() const;
    Q_INVOKABLE void pop();
    // Shows a branch as it was left, or reset to its root.
    Q_INVOKABLE void goBranch(int index, bool initialLocation);
    // Re-runs the guard for the current location.
    Q_INVOKABLE void refresh();

    // The current pages, for views built after the router (and for tests).
    Q_INVOKABLE QVariantList rootPages() const;
    Q_INVOKABLE QVariantList branchPages(int branch) const;
    const QList<PageEntry>& branchStack(int branch) const { return branches_[branch]; }
    int rootDepth() const { return root_.size(); }

    static QString branchRoot(int branch);

Q_SIGNALS:
    void locationChanged();
    void currentBranchChanged();
    // Stack changes, in order. A root entry is either {shell: true} or a page.
    void rootPushed(const QVariantMap& entry);
    void rootPopped();
    void rootReset(const QVariantList& entries);
    void branchPushed(int branch, const QVariantMap& page);
    void branchPopped(int branch);
    void branchReset(int branch, const QVariantList& pages);

private:
    struct RootEntry {
        bool shell = false;
        PageEntry page;
        QVariantMap toVariant() const;
    };

    std::optional<PageEntry> pageFor(const QString& location);
    PageEntry errorPage(const QString& reason);
    QList<PageEntry> branchChain(const PageEntry& leaf);
    // The location after the guard, or none when the error page was shown.
    std::optional<QString> guarded(const QString& location);
    void resetRoot(QList<RootEntry> entries);
    void clearBranches();
    void setBranch(int b);
    void syncBranch(int b, const QList<PageEntry>& chain);
    void announceLocation();

    Guard guard_;
    QList<RootEntry> root_;
    std::array<QList<PageEntry>, kBranches> branches_;
    int currentBranch_ = 0;
    int nextId_ = 1;
};

}  // namespace korvane::root
