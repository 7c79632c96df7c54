#include <gtest/gtest.h>

#include "download/actions.h"
#include "download/unattended_limits.h"
#include "fake_device.h"

// A printer that takes nothing is either busy (it still answers) or gone
// (it answers nothing): the stall limit ends both, but tells them apart.
namespace quav {
namespace {

using namespace std::chrono_literals;

// A front end without a person: the stall limit decides every wait.
class LimitedSend : public testing::RecordingSend {
public:
    UnattendedLimits limits{{30000ms, 0ms}, "fake-port"};
    std::vector<SendWait> waits;
    bool KeepWaiting(const SendWait& wait) override
    {
        waits.push_back(wait);
        return RecordingSend::KeepWaiting(wait) && limits.KeepWaiting(wait.cause, wait.nothingTaken, wait.printerSilent);
    }
    StopCause WhyStopped() const override { return limits.cause(); }
};

TEST(VanishedPrinter, TheStallLimitEndsAGonePrinterAsALostConnectionAndABusyOneAsStalled)
{
    const struct {
        bool answersNothing;
        FailureReason reason;
        ActionResult::Outcome outcome;
        const char* words;
    } cases[] = {
        {true, FailureReason::ConnectionLost, ActionResult::Outcome::WriteFailed,
         "fake-port: the printer stopped answering: it may be off or unplugged; it took no data for 0 s "
         "(--stall-timeout)."},
        {false, FailureReason::Stalled, ActionResult::Outcome::Stalled, "fake-port took no data for 0 s (--stall-timeout)."},
    };
    for (const auto& c : cases) {
        testing::FakeDevice device;
        device.acceptPerWrite = 0;  // takes nothing
        device.answersNothing = c.answersNothing;
        LimitedSend host;
        PortSetup setup;
        setup.makeDevice = [&device] { return std::make_unique<testing::BorrowedDevice>(device); };
        setup.target = [] { return PortTargetOfIndex(kPortIndexLpt1); };
        ActionContext context{host, host, setup};
        const ActionResult result = InitializePrinter(context);
        EXPECT_EQ(result.reason, c.reason) << c.answersNothing;
        EXPECT_EQ(result.outcome, c.outcome) << c.answersNothing;
        EXPECT_EQ(host.limits.text(), c.words);
        EXPECT_EQ(result.bytesSent, 0u);
        ASSERT_FALSE(host.waits.empty());
        EXPECT_EQ(host.waits.back().printerSilent, c.answersNothing);
    }
}

// Clear-to-send held off is the printer's own answer, and a printer that
// answers nothing is waited for while no limit is reached.
TEST(VanishedPrinter, OnlyTheStallLimitEndsAPrinterThatAnswersNothing)
{
    UnattendedLimits limits{{30000ms, 5000ms}, "tcp:10.0.0.7:9100"};
    EXPECT_TRUE(limits.KeepWaiting(WaitCause::DeviceTakesNothing, 4999ms, true));
    EXPECT_TRUE(limits.KeepWaiting(WaitCause::ClearToSend, 60000ms, true));
    EXPECT_FALSE(limits.reached());
    EXPECT_FALSE(limits.KeepWaiting(WaitCause::Draining, 5000ms, true));
    EXPECT_EQ(limits.reason(), FailureReason::ConnectionLost);
    UnattendedLimits unlimited{{30000ms, std::nullopt}, "tcp:10.0.0.7:9100"};
    EXPECT_TRUE(unlimited.KeepWaiting(WaitCause::DeviceTakesNothing, 3600000ms, true));
}

}  // namespace
}  // namespace quav
