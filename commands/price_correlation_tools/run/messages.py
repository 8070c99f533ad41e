# SPDX-License-Identifier: MIT
"""Refusals and the messages that quote a user's text without flooding the terminal."""

# The most of a user's text a message quotes, as the tool itself does.
QUOTED_BYTES = 32


class Refusal(Exception):
    """Input that cannot be used, or an output that cannot be written; the message names
    the file and the place, and says what to do."""


def quoted(text):
    """TEXT between single quotes, cut after QUOTED_BYTES bytes of UTF-8 with '...', so
    that a message stays one readable line whatever the cell holds."""
    data = text.encode("utf-8", "surrogateescape")
    if len(data) > QUOTED_BYTES:
        # Cut at a character's first byte, never inside one.
        end = QUOTED_BYTES
        while end > 0 and (data[end] & 0xC0) == 0x80:
            end -= 1
        text = data[:end].decode("utf-8", "surrogateescape") + "..."
    return f"'{printable(text)}'"


def printable(text):
    """TEXT as it is, its control characters as escapes: one line of plain text, for a
    message or a picture."""
    return "".join(character if character.isprintable() or character == " "
                   else repr(character)[1:-1] for character in text)


# The most items a message lists before it counts the rest.
LISTED = 10


def listed(texts, most=LISTED):
    """TEXTS joined with commas, the first MOST of them and then "and N more", so that a
    message naming the series of a file of thousands of columns stays one short line."""
    texts = list(texts)
    if len(texts) <= most:
        return ", ".join(texts)
    return ", ".join(texts[:most]) + f" and {len(texts) - most} more"
