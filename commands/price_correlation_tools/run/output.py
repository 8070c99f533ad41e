# SPDX-License-Identifier: MIT
"""Outputs replaced together or not at all: each file is written under a temporary name
beside its place, the files are swapped into place with the earlier ones kept aside,
and anything that fails before the success line is said rolls every file back."""

import os
import tempfile

from .messages import Refusal


def _remove_quietly(path):
    try:
        os.remove(path)
    except OSError:
        pass


def _keep_aside(directory, name):
    """A second name for the file NAME of DIRECTORY, under which it survives its
    replacement: a hard link, so that the file never goes missing in between, or where
    the file system has none, the file itself renamed."""
    target = os.path.join(directory, name)
    handle, aside = tempfile.mkstemp(prefix=f".{name}.earlier.", dir=directory)
    os.close(handle)
    try:
        os.remove(aside)
        try:
            os.link(target, aside, follow_symlinks=False)
        except OSError:
            os.replace(target, aside)
    except BaseException:
        _remove_quietly(aside)
        raise
    return aside


def _put_back(aside, target):
    """The earlier file under its own name again. A rename between two links of one
    file does nothing, so the second name is then removed."""
    os.replace(aside, target)
    _remove_quietly(aside)


class _Replacement:
    """One replacement of files in a directory, step by step: which temporaries are
    written, which earlier files are kept aside, which new files are in place, and
    the file being worked on (for the message when a step fails)."""

    def __init__(self, directory):
        self.directory = directory
        self.written, self.kept, self.placed = {}, {}, []
        self.current = None

    def write(self, encoded):
        """Each {name: bytes} under a temporary name beside its place, on disk."""
        mask = os.umask(0)
        os.umask(mask)
        for name, data in encoded.items():
            self.current = os.path.join(self.directory, name)
            handle, temporary = tempfile.mkstemp(prefix=f".{name}.", dir=self.directory)
            self.written[name] = temporary
            # Made as an editor or the tool would make the file, not private to its owner.
            os.fchmod(handle, 0o666 & ~mask)
            with os.fdopen(handle, "wb") as file:
                file.write(data)
                file.flush()
                os.fsync(file.fileno())

    def swap(self):
        """Every temporary renamed into place, each earlier file kept aside first."""
        for name in list(self.written):
            self.current = os.path.join(self.directory, name)
            if os.path.lexists(self.current):
                self.kept[name] = _keep_aside(self.directory, name)
            os.replace(self.written[name], self.current)
            del self.written[name]
            self.placed.append(name)
        self.current = None

    def roll_back(self):
        """Every file as it was before, and no temporary left."""
        for name in reversed(self.placed):
            target = os.path.join(self.directory, name)
            if name in self.kept:
                _put_back(self.kept.pop(name), target)
            else:
                _remove_quietly(target)
        for name, aside in self.kept.items():
            # Kept aside, but its new file never came.
            _put_back(aside, os.path.join(self.directory, name))
        self.kept = {}
        for temporary in self.written.values():
            _remove_quietly(temporary)

    def finish(self):
        """The earlier files, no longer needed, removed."""
        for aside in self.kept.values():
            _remove_quietly(aside)


def _encoded(directory, contents):
    """Each {name: text} as bytes, after checking that each can be written at all."""
    if not os.path.isdir(directory):
        raise Refusal(f"{directory}: no such directory")
    encoded = {}
    for name, text in contents.items():
        try:
            encoded[name] = text if isinstance(text, bytes) else text.encode("utf-8")
        except UnicodeEncodeError:
            raise Refusal(f"{os.path.join(directory, name)}: its text is not UTF-8") from None
    for name in contents:
        target = os.path.join(directory, name)
        if os.path.isdir(target) and not os.path.islink(target):
            raise Refusal(f"{target}: is a directory; it cannot be replaced by a file")
    return encoded


def write_together(directory, contents, announce=None):
    """Writes each {name: text} of contents into DIRECTORY, all of them or none; a text
    is a str, written as UTF-8, or bytes (a picture), written as they are.

    Each is written under a temporary name beside its place, then renamed into place;
    an earlier file is kept aside until every rename is done and announce() (the
    success line) has been said, and is put back if anything fails. Refusal for the
    first failure, with every output as it was and no temporary file left behind.
    """
    encoded = _encoded(directory, contents)
    replacement = _Replacement(directory)
    try:
        replacement.write(encoded)
        replacement.swap()
        if announce is not None:
            announce()
    except BaseException as failure:
        replacement.roll_back()
        if isinstance(failure, OSError) and replacement.current is not None:
            raise Refusal(f"{replacement.current}: cannot be written: "
                          f"{failure.strerror}") from None
        raise
    replacement.finish()


def make_directories(directory):
    """Makes DIRECTORY and the parents it lacks; the ones made, deepest first, for
    remove_directories() should what is written into them fail."""
    made = []
    path = os.path.abspath(directory)
    while not os.path.lexists(path):
        made.append(path)
        path = os.path.dirname(path)
    for path in reversed(made):
        try:
            os.mkdir(path)
        except OSError as error:
            remove_directories(made)
            raise Refusal(f"{directory}: cannot be made: {error.strerror}") from None
    return made


def remove_directories(made):
    """Removes the directories make_directories() made, where they are still empty."""
    for path in made:
        try:
            os.rmdir(path)
        except OSError:
            pass
