# SPDX-License-Identifier: MIT
"""The report's layer: the HTML page of a run, its tables, its prose and its downloads,
around the pictures' SVG, with the page's template, style and script beside it."""
