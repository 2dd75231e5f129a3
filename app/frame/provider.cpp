/*
 * Makes provider objects on demand, owns them in creation order and destroys them from the newest
 * back. The read templates search their maps first and call make on a miss; make prefers an
 * override to the given create function and records the result. Those maps hold raw pointers to
 * the objects, so ownership rests with created_.
 */
#include "app/frame/provider.h"

namespace korvane::frame {

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides)
{
    for (auto& o : overrides) {
        // With two overrides for one provider, the later one wins.
        overrides_[o.key] = std::move(o);
    }
}

ProviderContainer::~ProviderContainer()
{
    dispose();
}

std::shared_ptr<void> ProviderContainer::make(const void* key, const QString& name, const void* arg,
                                              const std::function<std::shared_ptr<void>()>& create)
{
    if (disposed_) {
        throw ProviderError(QStringLiteral("%1 read after the container was disposed").arg(name).toStdString());
    }
    // Only plain providers are guarded against cycles; a family member may read a
    // different member of its own family.
    if (!arg && building_.contains(key)) {
        throw ProviderError(QStringLiteral("%1 depends on itself").arg(name).toStdString());
    }
    if (!arg) {
        building_.insert(key);
    }
    // Clears the mark on return and on a throw alike; otherwise a failed create would make the
    // next read look like a cycle.
    struct Unmark {
        ProviderContainer* c;
        const void* key;
        bool active;
        ~Unmark()
        {
            if (active) {
                c->building_.erase(key);
            }
        }
    } unmark{this, key, arg == nullptr};

    std::shared_ptr<void> made;
    if (auto it = overrides_.find(key); it != overrides_.end()) {
        made = it->second.create(*this, arg);
    } else {
        made = create();
    }
    if (!made) {
        throw ProviderError(QStringLiteral("%1 made no object").arg(name).toStdString());
    }
    // Appended after creation, so whatever the object first read while being made stands earlier
    // and is destroyed later.
    created_.push_back(made);
    return made;
}

void ProviderContainer::dispose()
{
    if (disposed_) {
        return;
    }
    // Set first, so a read during destruction cannot make a new object.
    disposed_ = true;
    singles_.clear();
    families_.clear();
    while (!created_.empty()) {
        // Move out first so a destructor never sees a half-erased vector.
        std::shared_ptr<void> last = std::move(created_.back());
        created_.pop_back();
        last.reset();
    }
}

}  // namespace korvane::frame
