#include "door/startup/time_bank.h"

#include <string>

#include "door/core/context.h"
#include "door/records/text_helpers.h"

namespace kavel {

namespace {

constexpr size_t ItemLength = 37;  // the long form
constexpr size_t ShortLength = 31;

// The number in positions a to b (counting from 1); 0 when it does not parse.
uint16_t Number(const std::string& item, size_t a, size_t b) {
  if (a > item.size()) return 0;
  return static_cast<uint16_t>(TextNumber(item.substr(a - 1, b - a + 1)));
}

}  // namespace

void ParseTimeBank(Context& ctx) {
  Session& s = ctx.session;
  TimeBankRates& bank = s.TimeBank;
  bank = TimeBankRates{};

  size_t at = s.Authorities.find("TB=");
  std::string item = s.Authorities.substr(at == std::string::npos ? 0 : at, ItemLength);

  if (item.size() == ItemLength && item[29] == ':') {
    bank.BankOn = s.Opt.LongBankRates;
    bank.DepositPerReply = Number(item, 28, 29);
    bank.DepositPerMessage = Number(item, 25, 26);
    item.erase(23, 6);  // positions 24-29: what is left reads as the short form
  }
  if (!bank.BankOn && item.size() == ShortLength && item[23] == ':') {
    bank.BankOn = true;
    bank.DepositPerReply = static_cast<uint16_t>(Number(item, 16, 17) * 100);
    bank.DepositPerMessage = static_cast<uint16_t>(Number(item, 19, 20) * 100);
  }
  if (bank.BankOn) {
    bank.WithdrawPerK = Number(item, 10, 11);
    bank.WithdrawPerFile = Number(item, 13, 14);
    bank.DepositCap = Number(item, 25, 27);
    bank.WithdrawCap = Number(item, 29, 31);
    if (!s.Opt.TimeBankAllowed) bank.BankOn = false;
  }
}

}  // namespace kavel
