# SPDX-License-Identifier: MIT
"""The lowest layer: a run directory's files as the commands read and write them, the
text rules they share (the tool's number, a date, a usable name), one-line refusals,
and outputs replaced together or not at all. It imports nothing of the package's."""
