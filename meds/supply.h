// Days of supply: how many days the pills in hand last at the item's dose
// amount and frequency.
#pragma once

namespace dnv {

struct ItemRecord;

// Whole days the item's pill_count covers, cut toward zero:
//   1..6 times a day     pill_count / (frequency x dose_amount), single precision
//   hourly, routine      doses a day = span / interval hours; pill_count /
//                        (doses a day x dose_amount) in double precision,
//                        reduced to single precision before it is cut
//   hourly, as needed    the same with a span of 12 hours
//   as needed, other     0
// 0 as well when the dose amount, the interval or the pill count make no
// sensible number (zero, negative, not finite). A result of 0 shows an
// empty "Days supply:" box.
int days_supply(const ItemRecord& item);

}  // namespace dnv
