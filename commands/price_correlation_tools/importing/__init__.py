# SPDX-License-Identifier: MIT
"""The importer's layer, beside the analysis: CSV files of prices read as text, their
layouts, dates and price cells, and the choice of series and window. It reads the
run's layer and nothing above; the command says how many series and dates it wants."""
