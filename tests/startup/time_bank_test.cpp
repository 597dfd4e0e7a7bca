#include <gtest/gtest.h>

#include "door/core/context.h"
#include "door/startup/command_line.h"
#include "door/startup/time_bank.h"
#include "tests/support/door_context.h"

namespace kavel {
namespace {

// Positions counted from 1: withdrawal per K at 10-11, per file at 13-14,
// deposits per reply 16-17 and per message 19-20 (in whole credits), ":" at
// 24, caps at 25-27 and 29-31.
const std::string Short = "TB=xxxxxx10,02,05,03xxx:120,060";
// The long form carries hundredths of a credit at 25-26 (per message) and
// 28-29 (per reply) before its ":" at 30.
const std::string Long = "TB=xxxxxx10,02,05,03xxx,15,25:120,060";

struct Case {
  const char* name;
  std::string authorities;
  std::string options;
  TimeBankRates expected;
};

TEST(TimeBankTest, ParsesTheTimeBankItem) {
  ASSERT_EQ(Short.size(), 31u);
  ASSERT_EQ(Long.size(), 37u);
  const TimeBankRates shortRates{true, 10, 2, 500, 300, 120, 60};
  const Case cases[] = {
      {"short form", Short, ".", shortRates},
      {"after other authorities", "SYNS" + Short, ".", shortRates},
      {"long form", Long, ".", {true, 10, 2, 25, 15, 120, 60}},
      {"long form read as short (E)", Long, "E", shortRates},
      {"time bank not allowed (B)", Short, "B", {false, 10, 2, 500, 300, 120, 60}},
      {"no item", "SYNS", ".", {}},
      {"short item one too long", Short + "X", ".", {}},
      {"colon misplaced", "TB=xxxxxx10,02,05,03xx:x120,060", ".", {}},
      {"unparsable numbers", "TB=xxxxxxAA,02,05,0Zxxx:120, 60", ".", {true, 0, 2, 500, 0, 120, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kavel::test::DoorContext ctx;
    ApplyOptions(ctx.session.Opt, c.options);
    ctx.session.Authorities = c.authorities;
    ParseTimeBank(ctx);
    const TimeBankRates& b = ctx.session.TimeBank;
    EXPECT_EQ(b.BankOn, c.expected.BankOn);
    EXPECT_EQ(b.WithdrawPerK, c.expected.WithdrawPerK);
    EXPECT_EQ(b.WithdrawPerFile, c.expected.WithdrawPerFile);
    EXPECT_EQ(b.DepositPerReply, c.expected.DepositPerReply);
    EXPECT_EQ(b.DepositPerMessage, c.expected.DepositPerMessage);
    EXPECT_EQ(b.DepositCap, c.expected.DepositCap);
    EXPECT_EQ(b.WithdrawCap, c.expected.WithdrawCap);
  }
}

}  // namespace
}  // namespace kavel
