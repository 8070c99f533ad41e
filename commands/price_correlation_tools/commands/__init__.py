# SPDX-License-Identifier: MIT
"""The top layer: the four commands, each a thin module on cli.Command that gives its
arguments and its run; the scripts in commands/ start them."""
