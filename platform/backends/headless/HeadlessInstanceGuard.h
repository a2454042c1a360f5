#pragma once
// The headless display's instance guard: another instance runs or not, as the test says.

#include "platform/backend/InstanceGuard.h"

namespace ondessa::platform {

class HeadlessInstanceGuard final : public InstanceGuard {
public:
    explicit HeadlessInstanceGuard(bool anotherInstanceRunning) : m_anotherInstanceRunning(anotherInstanceRunning) { }
    bool claim() override { return m_anotherInstanceRunning; }

private:
    bool m_anotherInstanceRunning;
};

} // namespace ondessa::platform
