/*
 * Checks which CPUs the opener and the link's threads may run on in each LinkAffinityMode, by
 * reading real affinity masks back from the system. Mode, port count and chosen CPU are static
 * state shared by all tests, so a test sets its mode before Acquire and pairs it with Release. The
 * fixture records the test thread's mask first and compares it again at the end.
 */
#include "link/LinkAffinity.h"
#include "platform/core/CpuAffinity.h"
#include "platform/core/Thread.h"

#include <gtest/gtest.h>

namespace {

bool SameCpus(const cpu_set_t& a, const cpu_set_t& b)
{
    return CPU_EQUAL(&a, &b) != 0;
}

bool OnlyCpu(const cpu_set_t& set, int cpu)
{
    // The count matters as much as the bit: a mask of CPUs 2 and 3 contains 2, but does not pin a
    // thread to it.
    return CPU_COUNT(&set) == 1 && CPU_ISSET(cpu, &set);
}

// The mask a thread started now ends up with after joining the link's CPU.
cpu_set_t LinkThreadCpus()
{
    cpu_set_t seen;
    // The thread below does not check Get's result; an empty set can pass neither OnlyCpu nor a
    // comparison with a real mask.
    CPU_ZERO(&seen);
    Thread t;
    t.Start([&] {
        LinkAffinity::JoinLinkCpu();
        CpuAffinity::Get(0, seen);
    });
    // The thread writes to seen by reference, so it must have ended before the set is returned.
    t.Join();
    return seen;
}

class LinkAffinityTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CpuAffinity::Get(0, m_before)); }
    void TearDown() override
    {
        // Put back even after a failed test, since the default-mode test reads Mode() without
        // setting it.
        LinkAffinity::SetMode(LinkAffinityMode::ApartFromOpener);
        cpu_set_t after;
        ASSERT_TRUE(CpuAffinity::Get(0, after));
        EXPECT_TRUE(SameCpus(after, m_before)) << "the test thread keeps its CPUs";
        CpuAffinity::Set(0, m_before);
    }
    cpu_set_t m_before;
};

TEST_F(LinkAffinityTest, OpenerAndLinkThreadsShareOneCpuUntilTheLastPortCloses)
{
    LinkAffinity::SetMode(LinkAffinityMode::WithOpener);
    LinkAffinity::Acquire();
    const int cpu = LinkAffinity::Cpu();
    ASSERT_GE(cpu, 0);
    cpu_set_t now;
    ASSERT_TRUE(CpuAffinity::Get(0, now));
    EXPECT_TRUE(OnlyCpu(now, cpu)) << "the opener runs on the link's CPU";
    EXPECT_TRUE(OnlyCpu(LinkThreadCpus(), cpu));

    // The count goes 1, 2, 1 here, so the pinning must survive this Release and end with the next
    // one.
    LinkAffinity::Acquire();  // a second port
    LinkAffinity::Release();
    EXPECT_EQ(LinkAffinity::Cpu(), cpu) << "one port is still open";
    ASSERT_TRUE(CpuAffinity::Get(0, now));
    EXPECT_TRUE(OnlyCpu(now, cpu));

    LinkAffinity::Release();
    EXPECT_EQ(LinkAffinity::Cpu(), -1);
    ASSERT_TRUE(CpuAffinity::Get(0, now));
    EXPECT_TRUE(SameCpus(now, m_before)) << "the opener has its CPUs back";
    // On Linux a new thread inherits its creator's mask, so this also depends on the opener having
    // been restored.
    EXPECT_TRUE(SameCpus(LinkThreadCpus(), m_before)) << "threads started now run anywhere";
    LinkAffinity::Release();  // one too many: no effect
    EXPECT_EQ(LinkAffinity::Cpu(), -1);
}

TEST_F(LinkAffinityTest, LinkThreadsModeLeavesTheOpenerFreeAndOffPinsNothing)
{
    LinkAffinity::SetMode(LinkAffinityMode::LinkThreads);
    LinkAffinity::Acquire();
    const int cpu = LinkAffinity::Cpu();
    ASSERT_GE(cpu, 0);
    cpu_set_t now;
    ASSERT_TRUE(CpuAffinity::Get(0, now));
    EXPECT_TRUE(SameCpus(now, m_before));
    EXPECT_TRUE(OnlyCpu(LinkThreadCpus(), cpu));
    LinkAffinity::Release();

    // Changed only after the Release above, while no port is open.
    LinkAffinity::SetMode(LinkAffinityMode::Off);
    LinkAffinity::Acquire();
    EXPECT_EQ(LinkAffinity::Cpu(), -1);
    EXPECT_TRUE(SameCpus(LinkThreadCpus(), m_before));
    ASSERT_TRUE(CpuAffinity::Get(0, now));
    EXPECT_TRUE(SameCpus(now, m_before));
    LinkAffinity::Release();
}

// The default: the link's threads on a CPU of their own, which the opener
// (the window's thread) keeps off while a port is open.
TEST_F(LinkAffinityTest, ByDefaultTheOpenerKeepsOffTheLinksCpu)
{
    if (CPU_COUNT(&m_before) < 2)
        GTEST_SKIP() << "one CPU: the link shares it";
    EXPECT_EQ(LinkAffinity::Mode(), LinkAffinityMode::ApartFromOpener);
    // Read before Acquire, which narrows this thread's mask and may move it.
    const int onCpu = CpuAffinity::CurrentCpu();
    LinkAffinity::Acquire();
    const int cpu = LinkAffinity::Cpu();
    ASSERT_GE(cpu, 0);
    EXPECT_NE(cpu, onCpu);
    EXPECT_TRUE(CPU_ISSET(cpu, &m_before)) << "a CPU the opener was allowed";
    EXPECT_TRUE(OnlyCpu(LinkThreadCpus(), cpu));
    cpu_set_t now;
    ASSERT_TRUE(CpuAffinity::Get(0, now));
    EXPECT_FALSE(CPU_ISSET(cpu, &now)) << "the opener keeps off the link's CPU";
    // Exactly one CPU is given up: from 0 to 3 with the link on 1, the opener keeps 0, 2 and 3.
    EXPECT_EQ(CPU_COUNT(&now), CPU_COUNT(&m_before) - 1);
    LinkAffinity::Release();
    ASSERT_TRUE(CpuAffinity::Get(0, now));
    EXPECT_TRUE(SameCpus(now, m_before)) << "the opener has its CPUs back";
}

}  // namespace
