# SPDX-License-Identifier: MIT
"""The commands' tests' calendar: the weekdays a market is open, as the fixtures' dates."""

import datetime


def weekdays(count, first):
    """COUNT weekdays from FIRST (a datetime.date) on, as YYYY-MM-DD."""
    days = []
    day = first
    while len(days) < count:
        if day.weekday() < 5:
            days.append(day.isoformat())
        day += datetime.timedelta(days=1)
    return days
