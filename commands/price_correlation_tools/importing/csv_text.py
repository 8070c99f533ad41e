# SPDX-License-Identifier: MIT
"""The importer's CSV files as text: their encoding, their field separator and their
records, each with the line it ends on."""

import csv
import io
import itertools

from ..run.files import CSV_BYTES, read_bytes
from ..run.messages import Refusal

SEPARATORS = {",": "commas", ";": "semicolons", "\t": "tabs"}


def decode(path):
    """The text of the file at PATH: UTF-8 (a byte-order mark allowed), or UTF-16 with
    a byte-order mark, of at most CSV_BYTES. Refusal naming the first byte that is no
    UTF-8 text."""
    data = read_bytes(path, CSV_BYTES, f"is larger than {CSV_BYTES >> 30} GiB, the most a "
                      "CSV file of prices is read; split it")
    if data.startswith((b"\xff\xfe", b"\xfe\xff")):
        try:
            text = data.decode("utf-16")
        except UnicodeDecodeError:
            raise Refusal(f"{path}: is not the UTF-16 text its byte-order mark announces; "
                          "save the file as UTF-8") from None
    else:
        try:
            text = data.decode("utf-8-sig")
        except UnicodeDecodeError as error:
            line = data.count(b"\n", 0, error.start) + 1
            raise Refusal(f"{path}: line {line}: the byte 0x{data[error.start]:02X} is not "
                          "UTF-8 text; save the file as UTF-8") from None
    if "\0" in text:
        line = text.count("\n", 0, text.index("\0")) + 1
        raise Refusal(f"{path}: line {line}: a NUL character, which no text file holds; save "
                      "the file as UTF-8 text")
    return text


def choose_separator(text, path):
    """The field separator, taken from the header: the one of comma, semicolon and tab
    that splits it into the most fields, the first data line into as many."""
    counts, errors = {}, {}
    for separator in SEPARATORS:
        reader = csv.reader(io.StringIO(text, newline=""), delimiter=separator, strict=True)
        try:
            first = [len(row) for row in itertools.islice(reader, 2)]
        except csv.Error as error:
            errors[separator] = f"line {reader.line_num}: {error}"
            continue
        if first and first[0] >= 2:
            counts[separator] = (len(first) < 2 or first[0] == first[1], first[0])
    if not counts:
        if "," in errors:
            raise Refusal(f"{path}: {errors[',']}")
        raise Refusal(f"{path}: line 1: the header names no column after the date; columns "
                      "are separated by commas, semicolons or tabs")
    best = max(counts.values())
    chosen = [separator for separator, count in counts.items() if count == best]
    if len(chosen) > 1:
        raise Refusal(f"{path}: line 1: the header splits into {best[1]} columns at "
                      f"{SEPARATORS[chosen[0]]} and at {SEPARATORS[chosen[1]]}; quote the "
                      "names that hold the other one")
    return chosen[0]


def read_rows(text, separator, path):
    """The file's records with the line each ends on; an empty last line is allowed."""
    reader = csv.reader(io.StringIO(text, newline=""), delimiter=separator, strict=True)
    rows = []
    try:
        for row in reader:
            rows.append((reader.line_num, row))
    except csv.Error as error:
        if "field limit" in str(error):
            raise Refusal(f"{path}: line {reader.line_num}: a field runs on past "
                          f"{csv.field_size_limit()} characters, as after a quote that is "
                          "never closed; check the file's quotes") from None
        if "unexpected end of data" in str(error):
            raise Refusal(f"{path}: line {reader.line_num}: the file ends inside a quoted "
                          "field; close its quote") from None
        raise Refusal(f"{path}: line {reader.line_num}: {error}") from None
    # Spreadsheets end the file with an empty line; an empty line before data is a fault.
    while rows and rows[-1][1] == []:
        rows.pop()
    return rows
