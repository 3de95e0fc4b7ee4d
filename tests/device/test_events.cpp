/*
 * Tests the event set the worker waits on. Pending requests are taken one at a time in the order
 * of kRequestPriority, and the tests check which groups each reset clears and that a set from
 * another thread wakes a waiter. The window side's wait must keep running its processing callback
 * until its event comes or its time-out passes. The name tests check that each event takes the
 * lowest lock-file number free in the folder on its own. They also check that separate helper
 * processes get disjoint numbers, and that a killed process gives its numbers back.
 */
#include <gtest/gtest.h>

#include "device/SyncEvents.h"
#include "platform/FileLock.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <thread>
#include <vector>

using namespace device;
using namespace std::chrono_literals;

namespace {

// Takes pending requests with zero-time-out waits until none is left. Each waitAny clears the
// event it returns, so the vector lists every pending request once, in the order waitAny picks
// them.
std::vector<SyncEvent> drain(SyncEvents &events)
{
    std::vector<SyncEvent> served;
    while (auto e = events.waitAny(kRequestPriority, 0ms))
        served.push_back(*e);
    return served;
}

// Collects the lock-file number of each event by its index; -1 stands for an event left without a
// number.
std::vector<int> allSuffixes(const SyncEvents &events)
{
    std::vector<int> suffixes;
    for (int i = 0; i < kSyncEventCount; ++i)
        suffixes.push_back(events.suffix(static_cast<SyncEvent>(i)));
    return suffixes;
}

// Each test gets its own temporary folder, so its lock files never meet another test's. dir is
// declared first because events is built from its path.
class SyncEventsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    SyncEvents events{dir.path()};
};

} // namespace

// Setting a request that is already pending adds nothing: the flag is either set or not, so one
// wait takes it and the next finds nothing.
TEST_F(SyncEventsTest, RequestSetTwiceBeforeTheWorkerTakesItIsServedOnce)
{
    events.set(SyncEvent::DataRdEvent);
    events.set(SyncEvent::DataRdEvent);
    EXPECT_EQ(drain(events), std::vector<SyncEvent>{SyncEvent::DataRdEvent});
}

TEST_F(SyncEventsTest, PendingRequestsAreServedOneAtATimeInPriorityOrder)
{
    // Set lowest priority first: the order of setting must not matter.
    for (auto it = kRequestPriority.rbegin(); it != kRequestPriority.rend(); ++it)
        events.set(*it);
    events.set(SyncEvent::DataReadedEvent); // a completion is not in the list

    // SyncDateTimeEvent heads kRequestPriority, so with every request pending it is the one taken,
    // and only it is cleared.
    const auto first = events.waitAny(kRequestPriority, 0ms);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, SyncEvent::SyncDateTimeEvent);
    EXPECT_TRUE(events.isSet(SyncEvent::RdVersion)); // the others stay pending

    // The rest come out in list order. The completion set earlier is never taken, since waitAny
    // looks only at the events it is given.
    std::vector<SyncEvent> expected(kRequestPriority.begin() + 1, kRequestPriority.end());
    EXPECT_EQ(drain(events), expected);
    EXPECT_TRUE(events.isSet(SyncEvent::DataReadedEvent));
}

// Every event is set, then only those in kResettableRequests may be cleared; every other event,
// TerminateEvent included, keeps its flag.
TEST_F(SyncEventsTest, ResetOfRequestsLeavesTerminateAndTheCompletions)
{
    for (int i = 0; i < kSyncEventCount; ++i)
        events.set(static_cast<SyncEvent>(i));
    events.resetRequestEvents();
    for (int i = 0; i < kSyncEventCount; ++i) {
        const auto e = static_cast<SyncEvent>(i);
        const bool request = std::find(kResettableRequests.begin(), kResettableRequests.end(), e)
                             != kResettableRequests.end();
        EXPECT_EQ(events.isSet(e), !request) << syncEventBaseName(e).toStdString();
    }
    EXPECT_TRUE(events.isSet(SyncEvent::TerminateEvent));
}

// kLinkResetRequests holds MtrWrEvent but not CheckDeviceConnect, so after the reset only the
// connection check is left to serve.
TEST_F(SyncEventsTest, LinkResetKeepsTheConnectionCheckPending)
{
    events.set(SyncEvent::CheckDeviceConnect);
    events.set(SyncEvent::MtrWrEvent);
    events.reset(kLinkResetRequests);
    EXPECT_EQ(drain(events), std::vector<SyncEvent>{SyncEvent::CheckDeviceConnect});
}

TEST_F(SyncEventsTest, ASetFromAnotherThreadWakesTheWorkersWait)
{
    std::optional<SyncEvent> taken;
    std::thread worker([&] { taken = events.waitAny(kRequestPriority); });
    // The set comes only once the worker is inside its wait.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Polls the count of threads inside a wait, for up to 60 s, so the set tests waking a blocked
    // waiter rather than a flag set beforehand.
    while (events.waiting() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // Read before the set, since the set lets the worker leave. The asserts come after the join
    // because returning while the thread is still joinable would terminate the program.
    const bool wasWaiting = events.waiting() == 1;
    events.set(SyncEvent::MtrRdEvent);
    worker.join();
    ASSERT_TRUE(wasWaiting);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(*taken, SyncEvent::MtrRdEvent);
    // The wait itself clears the event it returns.
    EXPECT_FALSE(events.isSet(SyncEvent::MtrRdEvent));
}

TEST_F(SyncEventsTest, AWaitWithATimeOutEndsEmptyHanded)
{
    const auto start = std::chrono::steady_clock::now();
    // With nothing set, wait returns false only once its whole 30 ms have gone by.
    EXPECT_FALSE(events.wait(SyncEvent::MtrReadedEvent, 30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

// ------------------------------------------------ waiting on the window side

TEST_F(SyncEventsTest, WaitWithMessagesTakesASetEventAfterOnePass)
{
    // The event is already set, yet the callback runs once: a processing pass comes before the
    // check, and the event taken is cleared.
    events.set(SyncEvent::ScrReadedEvent);
    int passes = 0;
    EXPECT_EQ(events.WaitForEventWithMessages(SyncEvent::ScrReadedEvent, 5000, [&] { ++passes; }),
              WaitResult::Signalled);
    EXPECT_EQ(passes, 1);
    EXPECT_FALSE(events.isSet(SyncEvent::ScrReadedEvent));
}

TEST_F(SyncEventsTest, WaitWithMessagesAndTimeOutZeroGivesTimedOutAfterOnePass)
{
    // A time-out of 0 still makes one pass before giving TimedOut.
    int passes = 0;
    EXPECT_EQ(events.WaitForEventWithMessages(SyncEvent::ScrReadedEvent, 0, [&] { ++passes; }),
              WaitResult::TimedOut);
    EXPECT_EQ(passes, 1);
}

TEST_F(SyncEventsTest, WaitWithMessagesKeepsProcessingUntilTheEventComes)
{
    // The completion is set by something that runs inside the processing,
    // as the worker's queued calls do.
    int passes = 0;
    // The event is checked after each pass, so the set during pass 5 ends the wait with exactly
    // five passes. kWaitInfinite gives no time-out.
    const WaitResult result = events.WaitForEventWithMessages(SyncEvent::MtrReadedEvent, kWaitInfinite, [&] {
        if (++passes == 5)
            events.set(SyncEvent::MtrReadedEvent);
    });
    EXPECT_EQ(result, WaitResult::Signalled);
    EXPECT_EQ(passes, 5);
}

TEST_F(SyncEventsTest, WaitWithMessagesTimesOutAfterItsTimeOutWithoutSpinning)
{
    int passes = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(events.WaitForEventWithMessages(SyncEvent::ObjWritedEvent, 50, [&] { ++passes; }),
              WaitResult::TimedOut);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // With the 50 ms time-out, e.g. 55 ms elapsed allows at most 65 passes.
    EXPECT_GE(elapsed, 50ms);
    EXPECT_GE(passes, 1);
    // At most about one pass per millisecond that really went by (a loaded
    // machine gives fewer): the wait sleeps between its passes.
    EXPECT_LE(passes, elapsed.count() + 10);
}

TEST_F(SyncEventsTest, WaitWithMessagesRunsTheApplicationsQueuedCalls)
{
    // Without a callback, the wait runs the application's own event queue. The worker posts a
    // queued call and is joined before the wait, so the set can only happen when the wait
    // processes that call.
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::thread worker([&] {
        QMetaObject::invokeMethod(
            &app, [&] { events.set(SyncEvent::DataReadedEvent); }, Qt::QueuedConnection);
    });
    worker.join();
    EXPECT_EQ(events.WaitForEventWithMessages(SyncEvent::DataReadedEvent, 5000), WaitResult::Signalled);
}

// ------------------------------------------------------------------ names

TEST(SyncEventNames, EachEventTakesTheFirstFreeNumberOnItsOwn)
{
    QTemporaryDir dir;
    platform::FileLock stray;
    // A lock held outside any SyncEvents takes number 0 of RdVersion only; RdVersion is event
    // index 0, as the expectations below show.
    ASSERT_TRUE(stray.tryLock(dir.path() + QStringLiteral("/RdVersion0.lock")));

    SyncEvents first(dir.path());
    first.CreateSyncEvents();
    EXPECT_EQ(first.name(SyncEvent::RdVersion), QStringLiteral("RdVersion1"));
    EXPECT_EQ(first.name(SyncEvent::TerminateEvent), QStringLiteral("TerminateEvent0"));

    SyncEvents second(dir.path());
    second.CreateSyncEvents();
    // Second instance: every number 0 is held by first, and RdVersion's 1 too, so it gets 2 there
    // and 1 for every other event.
    std::vector<int> expected(kSyncEventCount, 1);
    expected[0] = 2;
    EXPECT_EQ(allSuffixes(second), expected);

    first.CloseSyncEvents();
    SyncEvents third(dir.path());
    third.CreateSyncEvents();
    // Closing first frees its numbers. For RdVersion, 0 is still the stray lock and 2 is held by
    // second, so third gets 1 there and 0 everywhere else.
    expected.assign(kSyncEventCount, 0);
    expected[0] = 1;
    EXPECT_EQ(allSuffixes(third), expected);
}

TEST(SyncEventNames, AnEventWithoutAFreeNumberStillWorksUnnamed)
{
    QTemporaryDir dir;
    // Holds TerminateEvent numbers 0 to 99; with all of them taken, no number is left for that
    // event.
    std::vector<platform::FileLock> taken(100);
    for (int n = 0; n < 100; ++n)
        ASSERT_TRUE(taken[size_t(n)].tryLock(dir.path() + QStringLiteral("/TerminateEvent%1.lock").arg(n)));

    SyncEvents events(dir.path());
    events.CreateSyncEvents();
    EXPECT_EQ(events.suffix(SyncEvent::TerminateEvent), -1);
    EXPECT_EQ(events.name(SyncEvent::TerminateEvent), QStringLiteral("TerminateEvent"));
    // The other events are untouched and take 0 as usual; the unnamed event still signals within
    // the process.
    EXPECT_EQ(events.suffix(SyncEvent::RdVersion), 0);
    events.set(SyncEvent::TerminateEvent);
    EXPECT_EQ(events.waitAny(kRequestPriority, 0ms), SyncEvent::TerminateEvent);
}

namespace {

// Starts a helper instance and reads the numbers its events got.
std::vector<int> startInstance(QProcess &process, const QString &dir)
{
    // VELOR_EVENTS_HELPER is the helper program's path. An empty vector comes back if the helper
    // does not start or print its line within 10 s, which fails the caller's comparison.
    process.start(QStringLiteral(VELOR_EVENTS_HELPER), {dir});
    if (!process.waitForStarted(10000) || !process.waitForReadyRead(10000))
        return {};
    std::vector<int> suffixes;
    for (const QByteArray &word : process.readLine().trimmed().split(' '))
        suffixes.push_back(word.toInt());
    return suffixes;
}

} // namespace

TEST(SyncEventNames, InstancesGetDisjointNumbersAndADeadOneFreesItsNames)
{
    QTemporaryDir dir;
    QProcess a, b, c;
    // A helper keeps its events until its standard input closes, so a and b hold theirs together
    // and b gets all 1.
    EXPECT_EQ(startInstance(a, dir.path()), std::vector<int>(kSyncEventCount, 0));
    EXPECT_EQ(startInstance(b, dir.path()), std::vector<int>(kSyncEventCount, 1));

    a.kill(); // no clean-up of its own: the kernel drops its locks
    ASSERT_TRUE(a.waitForFinished(10000));
    // With a killed, every number 0 is free again.
    EXPECT_EQ(startInstance(c, dir.path()), std::vector<int>(kSyncEventCount, 0));

    // Closing each helper's standard input ends its read loop, and it must exit with 0.
    for (QProcess *p : {&b, &c}) {
        p->closeWriteChannel();
        EXPECT_TRUE(p->waitForFinished(10000));
        EXPECT_EQ(p->exitCode(), 0);
    }
}
