/*
 * Turns the per-parameter learned array into the table that maps each controller to its parameter.
 * Learned bindings are placed first, then the default bindings fill in only for controllers and
 * controls the player left alone. Learning a controller takes it away from any other control.
 */
#include "ControllerMap.h"

namespace quorvex
{
void ControllerMap::learn (int param, int controller) noexcept
{
    if (param < 0 || param >= kNumParameters || ! isBindableController (controller))
        return;
    // A controller drives one control only, so a control that held it goes back to kDefault, not
    // kNone.
    for (auto& c : learned)
        if (c == controller)
            c = kDefault;
    learned[static_cast<size_t> (param)] = static_cast<int8_t> (controller);
}

void ControllerMap::forget (int param) noexcept
{
    if (param >= 0 && param < kNumParameters)
        learned[static_cast<size_t> (param)] = kNone;
}

bool ControllerMap::anyLearned() const noexcept
{
    for (const auto c : learned)
        if (c != kDefault)
            return true;
    return false;
}

ControllerMap::Table ControllerMap::table() const noexcept
{
    Table t;
    t.fill (-1);
    for (int p = 0; p < kNumParameters; ++p)
        if (const int c = learned[static_cast<size_t> (p)]; c >= 0)
            t[static_cast<size_t> (c)] = static_cast<int8_t> (p);

    // Example: learning 74 for env_r sets t[74] to env_r. The default {74, vcf_freq} then finds
    // t[74] taken, and the default {72, env_r} is skipped because env_r is no longer kDefault.
    for (const auto& d : kDefaultControllers)
    {
        const int p = paramIndex (d.param);
        if (learned[static_cast<size_t> (p)] == kDefault && t[static_cast<size_t> (d.controller)] < 0)
            t[static_cast<size_t> (d.controller)] = static_cast<int8_t> (p);
    }
    return t;
}

int ControllerMap::controllerOf (int param) const noexcept
{
    const auto t = table();
    for (int c = 0; c < kNumControllers; ++c)
        if (t[static_cast<size_t> (c)] == param)
            return c;
    return -1;
}
} // namespace quorvex
