# SPDX-License-Identifier: MIT
"""The analysis layer: a run's structure (the spanning tree, the planar graph, the
spectrum, the average-linkage clustering and the tree's layout), computed once per run
into one Structure. It reads the run's layer and nothing above."""
