#pragma once

#include <QDateTime>

// After a successful save or a completed share: the first one only counts, the second asks for
// a review, later ones ask again only when 180 days have passed since the last request. Returns
// whether to ask now; the settings "SavedImageNumber", "StoreReview" and "StoreReviewLastTime"
// are updated.
bool applyReviewRule(const QDateTime& now);

inline constexpr qint64 kReviewIntervalSeconds = 15552000;  // 180 days
