# SPDX-License-Identifier: MIT
"""The commands' layer: the one shape every command stands on. A command gives its name,
its description, its arguments and its run; this gives the parsing, the one-line
refusals, the exit statuses (0 done, 1 refused, 2 a wrong command line) and warnings."""

import argparse
import os
import sys
import warnings

from . import VERSION
from .run.messages import Refusal, printable, quoted
from .run.text import name_problem

# What the commands quote and refuse with, from the run's layer.
__all__ = ["Command", "ArgumentParser", "Refusal", "printable", "quoted", "run_command",
           "say"]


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
    # networkx's notices of its own coming changes are for programmers, not for the
    # people running the command, and would break the rule of one line for a refusal.
    warnings.filterwarnings("ignore", module=r"networkx(\.|$)")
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
        # One line, whatever a path in it holds.
        print(f"{program}: {printable(str(refusal))}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print(f"{program}: interrupted", file=sys.stderr)
        return 130
    return 0


def check_title(parser, title):
    """A usage error unless TITLE (--title, or None) is one line of visible text."""
    if title is not None:
        problem = name_problem(title)
        if problem:
            parser.error(f"--title {quoted(title)} {problem}; a title is one line of "
                         "visible text")


class Command:
    """One command's shape. A command sets PROGRAM and DESCRIPTION, adds its options in
    add_arguments(parser), checks them in check(parser, options) (parser.error for a
    wrong command line), and does its work in run(options), raising Refusal for input
    it cannot use; main() is the same for every command."""

    PROGRAM = None
    DESCRIPTION = None

    def add_arguments(self, parser):
        """Adds the command's options and operands to PARSER."""

    def check(self, parser, options):
        """The options, checked further than argparse can; parser.error() where wrong."""
        return options

    def run(self, options):
        """The command's work on its checked OPTIONS."""
        raise NotImplementedError

    def warn(self, text):
        """One line on standard error that names the command: a note, not a refusal."""
        print(f"{self.PROGRAM}: {text}", file=sys.stderr)

    def parse(self, arguments):
        """The checked options of ARGUMENTS; SystemExit 2 for a wrong command line."""
        parser = ArgumentParser(self.PROGRAM, self.DESCRIPTION)
        self.add_arguments(parser)
        return self.check(parser, parser.parse_args(arguments))

    def main(self, arguments):
        """Runs the command on ARGUMENTS (without the program's name); its exit status."""
        return run_command(self.PROGRAM, lambda given: self.run(self.parse(given)),
                           arguments)
