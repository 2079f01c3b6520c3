#pragma once

#include "platform/scheduler.h"

#include <map>
#include <string>
#include <utility>

/// A scheduler whose time moves only when told to. Tasks due at the same moment
/// run in the order they were handed over.
class FakeScheduler final : public Scheduler
{
public:
    double now = 0;
    int scheduled = 0;
    int ran = 0;

    void after(double seconds, std::function<void()> task) override
    {
        m_tasks.emplace(std::make_pair(now + seconds, scheduled++), std::move(task));
    }
    /// Runs every task due up to time t (including those they schedule), then
    /// stands at t.
    void runUntil(double t)
    {
        while (!m_tasks.empty() && m_tasks.begin()->first.first <= t + 1e-9) {
            auto node = m_tasks.extract(m_tasks.begin());
            now = node.key().first;
            node.mapped()();
            ++ran;
        }
        now = t;
    }
    bool idle() const { return m_tasks.empty(); }

private:
    std::map<std::pair<double, int>, std::function<void()>> m_tasks;
};

/// Counts the sounds asked for.
class CountingSound final : public EventSound
{
public:
    int played = 0;
    std::string last;
    void play(const char* eventId) override
    {
        ++played;
        last = eventId;
    }
};
