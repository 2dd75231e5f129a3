#include "app/root/screens/sample_data.h"

namespace korvane::root::screens {

QCoro::Task<> seedSampleData(frame::ProviderContainer& container)
{
    Q_UNUSED(container);
    // Nothing to seed yet: the screens that show data replace their placeholders.
    co_return;
}

}  // namespace korvane::root::screens
