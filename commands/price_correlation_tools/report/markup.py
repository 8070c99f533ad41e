# SPDX-License-Identifier: MIT
"""Text into the page's script and its policy: JSON that cannot close its element, and
the hash that allows exactly one inline element."""

import base64
import hashlib
import json


def script_json(value):
    """VALUE as JSON that can stand inside a <script> element: <, >, & and the line
    and paragraph separators escaped, so that no name can close the element or start
    markup, whatever the browser's parser does."""
    text = json.dumps(value, ensure_ascii=False, separators=(",", ":"), allow_nan=False)
    for character, replacement in (("<", "\\u003c"), (">", "\\u003e"), ("&", "\\u0026"),
                                   ("\u2028", "\\u2028"), ("\u2029", "\\u2029")):
        text = text.replace(character, replacement)
    return text


def csp_hash(text):
    """The Content-Security-Policy source that allows exactly this inline element."""
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return "'sha256-" + base64.b64encode(digest).decode("ascii") + "'"
