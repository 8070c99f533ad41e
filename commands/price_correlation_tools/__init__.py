# SPDX-License-Identifier: MIT
"""The code the commands around price_correlation share, in layers that each import only
those below: run/ (a run directory's files), importing/ and analysis/ above it,
pictures/, report/, and the commands on top (cli and commands/)."""

# The project's version; a test compares it with the build's.
VERSION = "1.0.0"
