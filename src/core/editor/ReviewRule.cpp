/*
 * Counts saves in the settings until the first review request, then asks again only after the
 * interval since the stored last request.
 */
#include "core/editor/ReviewRule.h"

#include "core/platform/UserDefaults.h"

using platform::UserDefaults;

bool applyReviewRule(const QDateTime& now)
{
    if (UserDefaults::boolForKey("StoreReview")) {
        const QDateTime last = UserDefaults::objectForKey("StoreReviewLastTime").toDateTime();
        if (last.isValid() && last.secsTo(now) >= kReviewIntervalSeconds) {
            UserDefaults::setObject("StoreReviewLastTime", now);
            return true;
        }
        return false;
    }
    const qint64 n = UserDefaults::integerForKey("SavedImageNumber");
    bool ask = false;
    // n counts earlier calls: the first (n = 0) only counts, the second (n = 1) asks.
    if (n > 0) {
        ask = true;
        UserDefaults::setBool("StoreReview", true);
        UserDefaults::setObject("StoreReviewLastTime", now);
    }
    UserDefaults::setInteger("SavedImageNumber", n + 1);
    return ask;
}
