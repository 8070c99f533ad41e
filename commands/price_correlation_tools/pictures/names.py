# SPDX-License-Identifier: MIT
"""How much room a series name takes in a picture: a generous width of each character of
DejaVu Sans, so that a name is never wider than the room made for it whichever font the
drawing finds, the node of the tree that holds a name, and an axis label's cut."""

import math
import unicodedata

# The tree's names are drawn at this size, in points.
LABEL_POINTS = 10.0
# Room around a name inside its node, in points: each side, and above and below.
LABEL_PAD_X = 5.0
LABEL_PAD_Y = 4.0
# gnuplot's pngcairo draws a point of type size as this many pixels: text of 10 points
# is about 14 pixels high.
PIXELS_PER_POINT = 1.4
# A name in a picture or in a list to choose from: at most this many characters of it;
# the report's axis labels take them at 11 pixels, each
# taking this many pixels on average (a page's font is the browser's, so the average
# of a sans-serif face rather than the generous width of one).
LABEL_CHARACTERS = 24
AVERAGE_CHARACTER_PIXELS = 6.4


def character_width(character):
    """A generous width of one character of DejaVu Sans, in ems."""
    if unicodedata.combining(character):
        return 0.0
    if unicodedata.east_asian_width(character) in ("W", "F"):
        return 1.0
    if character in "iljtfrI.,;:!|'`() []{}":
        return 0.42
    if character in "MWmw@%&":
        return 0.95
    if character.isupper() or character.isdigit() or character in "#$?_~^<>=+-*/\\\"":
        return 0.76
    return 0.64


def text_pixels(text, points):
    """A generous width in pixels of TEXT drawn by gnuplot at POINTS."""
    return sum(character_width(c) for c in text) * points * PIXELS_PER_POINT


def label_box(name):
    """The (width, height) in points of a tree node that holds NAME at LABEL_POINTS."""
    text_width = sum(character_width(c) for c in name) * LABEL_POINTS
    return (text_width + 2 * LABEL_PAD_X, 1.25 * LABEL_POINTS + 2 * LABEL_PAD_Y)


def short(name, most=LABEL_CHARACTERS):
    """A name as a picture or a list shows it: at most MOST characters, the last an
    ellipsis; the whole name is in the title and the hover text."""
    return name if len(name) <= most else name[:most - 1] + "…"


def isolated(name):
    """NAME between the first-strong isolate and its end (U+2068, U+2069), so that a
    name written right to left, or holding a control that turns text around, cannot
    turn the text beside it: for hover texts, lists and the PNGs, where no markup can
    isolate it."""
    return "\u2068" + name + "\u2069"


def picture_name(name):
    """NAME as a PNG draws it: cut short and isolated."""
    return isolated(short(name))


def label_width(names):
    """The room an axis label of the report takes, in pixels, for the longest of NAMES
    as shown."""
    longest = max(len(short(name)) for name in names)
    return math.ceil(longest * AVERAGE_CHARACTER_PIXELS) + 8
