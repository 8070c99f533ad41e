# SPDX-License-Identifier: MIT
"""The importer's layer, beside the analysis: CSV files of prices read as text, their
columns, layouts (Bloomberg's sheets among them), dates and price cells, and the choice
of series and of the window or history. It reads the run's layer and nothing above;
the command says how many series and dates it wants."""
