#pragma once
#include <ctime>

#include "Core/Base/Date.h"

namespace pictrove::engine {

// A UTC moment from its calendar fields.
inline Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return Date{double(timegm(&t))};
}

}  // namespace pictrove::engine
