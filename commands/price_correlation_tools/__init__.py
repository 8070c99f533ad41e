# SPDX-License-Identifier: MIT
"""The code the commands around price_correlation share: the run's files, the clustering,
the market's structure, the importer, the pictures and the report."""

# The project's version; a test compares it with the build's.
VERSION = "1.0.0"
