// String helpers shared by the data files and the screens. Text is bytes in
// code page 437; only a-z are letters for case mapping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavel {

std::string UpperText(std::string_view s);
// UpperText(s) == upper, without the copy (a scan asks it of every header).
bool UpperEquals(std::string_view s, std::string_view upper);
std::string FieldText(const uint8_t* field, size_t n);
void StoreField(std::string_view s, uint8_t* field, size_t n);
std::string NumberText(int64_t v);
int32_t TextNumber(std::string_view s);
std::string ProperName(std::string_view s);
int32_t SecondsToday();
std::string TrimRight(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string PadRight(std::string_view s, size_t w);
std::string PadLeft(std::string_view s, size_t w);
std::string ZeroPad(std::string_view s, size_t w);
std::string StripZeros(std::string_view s);
std::string HexWord(uint16_t v);
std::string ChangeExtension(std::string_view path, std::string_view ext);

}  // namespace kavel
