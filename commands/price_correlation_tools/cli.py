# SPDX-License-Identifier: MIT
"""What every command shares: its argument parser, its one-line refusals and its exit
statuses (0 done, 1 refused, 2 a wrong command line), and messages that quote a user's
text without flooding the terminal."""

import argparse
import os
import sys

from . import VERSION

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


class ArgumentParser(argparse.ArgumentParser):
    """argparse with the house's --version, and the full usage on a usage error."""

    def __init__(self, prog, description, **keywords):
        super().__init__(prog=prog, description=description, allow_abbrev=False,
                         formatter_class=argparse.RawDescriptionHelpFormatter, **keywords)
        self.add_argument("--version", action="version", version=f"{prog} {VERSION}")

    def _print_message(self, message, file=None):
        # argparse would let a failed write of the usage go unsaid.
        stream = file or sys.stderr
        if message:
            try:
                stream.write(message)
            except (OSError, ValueError) as error:
                if stream is sys.stderr:
                    return
                raise _unwritable_output(error) from None

    def error(self, message):
        self.print_usage(sys.stderr)
        self.exit(2, f"{self.prog}: {message}\n")


def say(text):
    """Writes TEXT and a line end to standard output, flushed; Refusal when it cannot be
    written (a full disk, a closed pipe), so that a command never reports success that
    nobody could read as done."""
    try:
        sys.stdout.write(text + "\n")
        sys.stdout.flush()
    except (OSError, ValueError) as error:
        raise _unwritable_output(error) from None


def _unwritable_output(error):
    """The Refusal for a standard output that failed with ERROR. What is still buffered
    is sent nowhere, so that the interpreter's exit does not fail on it once more."""
    reason = getattr(error, "strerror", None) or str(error)
    try:
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    except (OSError, ValueError):
        pass
    return Refusal(f"standard output cannot be written: {reason}")


def run_command(program, body, arguments):
    """Runs body(arguments) and returns the command's exit status: 0, or 1 with one line
    on standard error for a Refusal or a standard output that cannot be written (the
    usage of --help among them), or 2 for a wrong command line (argparse's message)."""
    # A file name need not be UTF-8: shown with escapes rather than ending in a traceback.
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.reconfigure(errors="backslashreplace")
        except (AttributeError, ValueError):
            pass
    try:
        try:
            body(arguments)
        except SystemExit as done:
            # argparse's own ends: --help and --version (0), a wrong command line (2).
            status = 0 if done.code is None else done.code if isinstance(done.code, int) else 2
            if status == 0:
                try:
                    sys.stdout.flush()
                except (OSError, ValueError) as error:
                    raise _unwritable_output(error) from None
            return status
    except Refusal as refusal:
        print(f"{program}: {refusal}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print(f"{program}: interrupted", file=sys.stderr)
        return 130
    return 0
