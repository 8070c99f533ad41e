# SPDX-License-Identifier: MIT
"""The pictures' layer: the facts every picture shares (the palettes, the scales, the
group colours, the width of a name), the SVG builders of the report, each of one job,
and the inputs of the gnuplot pictures. It reads the run's and the analysis's layers."""
