# SPDX-License-Identifier: MIT
# Heatmaps of a correlation matrix and its distance matrix, side by side in one PNG.
# Called by price_correlation_plot as `gnuplot -c plot_matrices.gp CELLS OUTPUT RUN [LAYOUT]`,
# where the directory CELLS holds, for each matrix M (cross, distance), M.finite with a
# "column row value" line for each finite cell and M.other with a "column row text" line
# for each nan or infinite one (series numbered 1 to 20); RUN names the run in the title.
# Without LAYOUT the series stand in their order, numbered. LAYOUT "named" or
# "clustered" hands the drawing to plot_matrices_layout.gp, found beside this script
# through GNUPLOT_LIB, which price_correlation_plot sets.

cells = ARG1
output = ARG2
run = ARG3
layout = ARGC >= 4 ? ARG4 : ""

set encoding utf8

# The plot command for one matrix: finite cells coloured by the palette; the others
# grey, hatched and labelled with their text. Either list may be empty.
# `place` says where a cell stands: its column and row, or, when a layout moves the
# series, their positions.
has_cells(file) = system("test -s '" . file . "' && echo 1 || echo 0") + 0
place = "1:2"
box(dummy) = "using " . place . ":(0.5):(0.5)"
finite_part(file) = sprintf("'%s' %s:3 with boxxyerror fillcolor palette", file, box(0))
other_part(file) = sprintf("'%s' %s with boxxyerror fillcolor rgb nan_colour, ", file, box(0)) . \
  sprintf("'%s' %s with boxxyerror fillstyle transparent pattern 5 fillcolor rgb nan_hatch, ", file, box(0)) . \
  sprintf("'%s' using %s:3 with labels font ',8' textcolor rgb 'black'", file, place)
plot_matrix(name) = "plot " . \
  (has_cells(cells . "/" . name . ".finite") ? finite_part(cells . "/" . name . ".finite") : "") . \
  (has_cells(cells . "/" . name . ".finite") && has_cells(cells . "/" . name . ".other") ? ", " : "") . \
  (has_cells(cells . "/" . name . ".other") ? other_part(cells . "/" . name . ".other") : "")

nan_colour = "#b4b4b4"
nan_hatch = "#6e6e6e"

if (layout ne "") {
  load "plot_matrices_layout.gp"
  exit
}

set terminal pngcairo size 1600,760 font "DejaVu Sans,11" noenhanced
set output output

set size ratio -1
set xrange [0.5:20.5]
set yrange [20.5:0.5]
set xtics 1, 1, 20 out nomirror scale 0.5 font ",9"
set ytics 1, 1, 20 out nomirror scale 0.5 font ",9"
set x2tics 1, 1, 20 out nomirror scale 0.5 font ",9"
set xlabel "series"
set ylabel "series"
unset key
set colorbox vertical user origin graph 1.03, graph 0 size graph 0.035, graph 1
set style fill solid 1.0 noborder
set datafile missing ""

set multiplot title "price_correlation: " . run . "   (series 1 to 20; row r, column c: series r with series c)" font ",13"

# Each panel's plotting square, in fractions of the picture, leaves room on its right
# for the colour scale.
set tmargin at screen 0.86
set bmargin at screen 0.13

set label 1 "Grey hatched cells are not finite: nan, inf or -inf, as written in the cell." \
  at screen 0.5, screen 0.03 center font ",11"

# Correlation: diverging, blue for -1 through white for 0 to red for +1.
set lmargin at screen 0.04
set rmargin at screen 0.42
set title "Correlation ρ of the daily log returns (cross.txt)"
set cbrange [-1:1]
set cbtics -1, 0.25, 1
set palette defined (-1 "#2166ac", -0.5 "#92c5de", 0 "#f7f7f7", 0.5 "#f4a582", 1 "#b2182b")
eval plot_matrix("cross")

unset label 1

# Distance: sequential, dark for 0 (moving together) to light for 2 (moving opposite).
set lmargin at screen 0.54
set rmargin at screen 0.92
set title "Correlation distance d = √(2(1 − ρ)) (distance.txt)"
set cbrange [0:2]
set cbtics 0, 0.25, 2
set palette defined (0 "#440154", 0.5 "#3b528b", 1 "#21918c", 1.5 "#5ec962", 2 "#fde725")
eval plot_matrix("distance")

unset multiplot
set output
