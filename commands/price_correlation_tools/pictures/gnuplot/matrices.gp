# SPDX-License-Identifier: MIT
# Heatmaps of a correlation matrix and its distance matrix, side by side in one PNG,
# with the average-linkage tree along the distances when clustered.
# Run by price_correlation_plot as `gnuplot -d -c matrices.gp` in a private directory
# that holds, under fixed names:
#   parameters.gp     numbers only: the layout, the picture's size, the number of
#                     series, the room the labels take, the distance scale, which lists
#                     are empty;
#   palettes.gp       the colours of both scales and of the cells that are not finite;
#   cross.finite, distance.finite   "x y value" for each finite cell, x the place of
#                     its column, y of its row (1 to series);
#   cross.other, distance.other     "x y text" for each cell that is nan or infinite;
#   labels.tsv        "place label" along the axes; where the cells are too small
#                     for every label, every name_step-th is drawn, the rule said below;
#   title.tsv         the title's lines;
#   dendrogram.tsv    (clustered) "p1 h1 p2 h2 finite", the tree's segments;
#   strip.tsv         (grouped) "first last colour", places first to last of one
#                     group's colour, 0xRRGGBB, for the strips beside the names;
#   legend.tsv        (grouped) "x row colour text", the groups' legend above the
#                     notes, x in pixels, row 0 the top; colour no_swatch a heading.
# Every text is data, read with stringcolumn() or the ticlabels functions, never a
# command: the labels are the series' names, the title the run directory's name and
# the legend the groups' names, all the user's. It writes picture.png there.

load "parameters.gp"
load "palettes.gp"
numbered = layout == 0
clustered = layout == 2
grouped = strip_room > 0

set encoding utf8
set datafile separator "\t"
set datafile commentschars ""
set terminal pngcairo size int(width), int(height) font "DejaVu Sans,11" noenhanced
set output "picture.png"

max(a, b) = a > b ? a : b
min(a, b) = a < b ? a : b

# The plan in pixels from the picture's left and top edges; the squares take what the
# labels, the tree and the colour scales leave.
tree_room = clustered ? 130 : 0
below = clustered ? max(below_room, 100) : below_room
tree_gap = clustered ? 4 : 0
colour_room = 14 + 22 + 50
between = 40
title_room = 64 + 22 * title_lines
# The notes, one a line, and the legend's rows above them.
notes = 1 + (cross_other || distance_other ? 1 : 0) + (clustered ? 1 : 0)
foot_lines = notes + legend_rows
foot_room = 20 + 22 * foot_lines
plan_square(foot) = max(min(height - title_room - tree_room - tree_gap - below - foot - 10, \
  (width - 40 - between - 2 * label_room - tree_room - tree_gap - 2 * colour_room) / 2), 100)
# A label takes this many pixels along its axis: a line of 9 points, or a number across.
label_pitch = numbered ? 8 * strlen(sprintf("%d", int(series))) + 6 : 14
steps(square) = max(1, int(ceil(label_pitch / (square / series))))
# Where the cells are smaller than a label, every name_step-th series is labelled, from
# the first, and a note says so.
thinned = steps(plan_square(foot_room)) > 1
notes = notes + (thinned ? 1 : 0)
foot_lines = notes + legend_rows
foot_room = 20 + 22 * foot_lines
square = plan_square(foot_room)
upright = height - title_room - tree_room - tree_gap - below - foot_room - 10
name_step = steps(square)
cell = square / series
# The texts of cells that are not finite only where a cell has room for them.
cell_texts = cell >= 16
left = (width - (2 * square + 2 * label_room + tree_room + tree_gap + 2 * colour_room + between)) / 2
cross_left = left + label_room
cross_right = cross_left + square
tree_left = cross_right + colour_room + between
distance_left = tree_left + tree_room + tree_gap
distance_right = distance_left + square
square_top = title_room + tree_room + tree_gap + max(upright - square, 0) / 2
square_bottom = square_top + square
sx(x) = x / width
sy(y) = 1 - y / height

unset key
set style fill solid 1.0 noborder
set size noratio
set xrange [0.5:series + 0.5]
set yrange [series + 0.5:0.5]
set y2range [series + 0.5:0.5]
if (numbered) {
  set xtics out nomirror scale 0.5 font ",9"
} else {
  set xtics out nomirror scale 0.5 font ",9" rotate by 90 right
}
set ytics out nomirror scale 0.5 font ",9"
# The groups' strips stand between the cells and the names: the names move out.
if (grouped) {
  set xtics offset screen 0, -strip_room / height
  set ytics offset screen -strip_room / width, 0
}

set multiplot

# The notes below the heatmaps, one a line, from the bottom up.
foot(k) = sy(height - 16 - 22 * k)
set label 11 sprintf("Distance colours span the finite distances off the diagonal, %.4g to %.4g, " . \
  "widened to whole steps of %.2g: %.2f (darkest, and below it the diagonal's 0) to %.2f (lightest).", \
  distance_least, distance_greatest, distance_step, distance_low, distance_high) \
  at screen 0.5, screen foot(0) center font ",11"
if (cross_other || distance_other) {
  set label 12 "Grey hatched cells are not finite: nan, inf or -inf, as written in the cell." \
    at screen 0.5, screen foot(1) center font ",11"
}
if (thinned) {
  set label 14 sprintf("Labels: one series in %d along the axes, at places 1, %d, %d, ...: " . \
    "cells of %.1f pixels leave no room to label each of the %d.", name_step, \
    1 + name_step, 1 + 2 * name_step, cell, series) at screen 0.5, screen foot(notes - (clustered ? 2 : 1)) center font ",11"
}
if (clustered) {
  set label 13 "Order and tree: average-linkage (UPGMA) clustering of distance.txt, ties broken by series number; " . \
    "series whose distances are not finite join last, in series order, dashed, above the scale." \
    at screen 0.5, screen foot(notes - 1) center font ",11"
}

# Cells: finite ones coloured by the palette; the others grey, hatched and labelled with
# their text. The tic labels come from labels.tsv, plotted as points out of sight.
cells = "using 1:2:(0.5):(0.5):3 with boxxyerror fillcolor palette"
grey = "using 1:2:(0.5):(0.5) with boxxyerror fillcolor rgb nan_colour"
hatch = "using 1:2:(0.5):(0.5) with boxxyerror fillstyle transparent pattern 5 fillcolor rgb nan_hatch"
texts = "using 1:2:(stringcolumn(3)) with labels font ',8' textcolor rgb 'black'"
labels = sprintf("'labels.tsv' every %d ", name_step)
across = labels . "using 1:(-10):xticlabels(stringcolumn(2)) with points pointsize 0"
down = labels . "using (-10):1:yticlabels(stringcolumn(2)) with points pointsize 0"
down_right = labels . "using (-10):1:y2ticlabels(stringcolumn(2)) axes x1y2 with points pointsize 0"
heatmap(name, other, side) = "plot '" . name . ".finite' " . cells . ", " . \
  (other ? "'" . name . ".other' " . grey . ", '' " . hatch . ", " . \
    (cell_texts ? "'' " . texts . ", " : "") : "") . \
  across . ", " . side

# Correlation, labels on the left.
set lmargin at screen sx(cross_left)
set rmargin at screen sx(cross_right)
set tmargin at screen sy(square_top)
set bmargin at screen sy(square_bottom)
set colorbox vertical user origin screen sx(cross_right + 14), screen sy(square_bottom) \
  size screen sx(22), screen sy(square_top) - sy(square_bottom)
set label 2 "Correlation ρ of the daily log returns (cross.txt)" \
  at screen sx(cross_left + square / 2), screen sy(square_top - 16) center font ",11"
set cbrange [-1:1]
set cbtics -1, 0.25, 1
eval correlation_palette
eval heatmap("cross", cross_other, down)
unset label 11
unset label 12
unset label 13
unset label 14

# Distance, labels on the right, beside the colour scale.
set lmargin at screen sx(distance_left)
set rmargin at screen sx(distance_right)
set colorbox vertical user origin screen sx(distance_right + label_room + 14), screen sy(square_bottom) \
  size screen sx(22), screen sy(square_top) - sy(square_bottom)
set label 2 "Correlation distance d = √(2(1 − ρ)) (distance.txt)" \
  at screen sx(distance_left + square / 2), screen sy(title_room - 16) center font ",11"
unset ytics
set y2tics out nomirror scale 0.5 font ",9"
if (grouped) { set y2tics offset screen strip_room / width, 0 }
set cbrange [distance_low:distance_high]
set cbtics distance_low, distance_tick, distance_high
eval distance_palette
eval heatmap("distance", distance_other, down_right)
unset label 2

if (clustered) {
  # The tree: a join's two branches rise from its groups to its height; those that are
  # not finite, dashed, above tree_top.
  unset colorbox
  unset y2tics
  set style line 1 dashtype 2 linewidth 1 linecolor rgb "#6e6e6e"
  set border 0

  # Along the top: positions across, heights up; the scale on the left.
  set tmargin at screen sy(title_room)
  set bmargin at screen sy(title_room + tree_room)
  set xrange [0.5:series + 0.5]
  set yrange [0:tree_height]
  unset xtics
  set ytics 0, tree_tick, tree_top out nomirror scale 0.5 font ",9" offset 0, 0
  if (tree_height > tree_top) { set ytics add ("not finite" (tree_top + tree_height) / 2) }
  plot "dendrogram.tsv" using 1:($5 > 0 ? $2 : NaN):($3 - $1):($4 - $2) with vectors nohead linewidth 1.2 linecolor rgb "black", \
       "" using 1:($5 > 0 ? NaN : $2):($3 - $1):($4 - $2) with vectors nohead linestyle 1

  # Along the left: heights leftward, positions down; the scale below.
  set lmargin at screen sx(tree_left)
  set rmargin at screen sx(tree_left + tree_room)
  set tmargin at screen sy(square_top)
  set bmargin at screen sy(square_bottom)
  set xrange [tree_height:0]
  set yrange [series + 0.5:0.5]
  unset ytics
  set xtics 0, tree_tick, tree_top out nomirror scale 0.5 font ",9" rotate by 90 right offset 0, 0
  if (tree_height > tree_top) { set xtics add ("not finite" (tree_top + tree_height) / 2) }
  set label 4 "tree height: the average\ndistance of the two groups" center font ",9" \
    at screen sx(tree_left + tree_room / 2), screen sy(square_bottom + 74)
  plot "dendrogram.tsv" using ($5 > 0 ? $2 : NaN):1:($4 - $2):($3 - $1) with vectors nohead linewidth 1.2 linecolor rgb "black", \
       "" using ($5 > 0 ? NaN : $2):1:($4 - $2):($3 - $1) with vectors nohead linestyle 1
  unset label 4
}

unset colorbox
unset xtics
unset ytics
unset y2tics
unset x2tics

if (grouped) {
  # The strips: each row's group beside its name, right of the distances and left of
  # the correlations, and each column's below the cells, a box for each run of rows of
  # one group.
  set border 15 linewidth 0.5 linecolor rgb "#555555"
  rows = "plot 'strip.tsv' using (0.5):(($1 + $2) / 2):(0.5):(($2 - $1) / 2 + 0.5):3 " . \
    "with boxxyerror fillcolor rgb variable"
  columns = "plot 'strip.tsv' using (($1 + $2) / 2):(0.5):(($2 - $1) / 2 + 0.5):(0.5):3 " . \
    "with boxxyerror fillcolor rgb variable"
  set xrange [0:1]
  set yrange [series + 0.5:0.5]
  set tmargin at screen sy(square_top)
  set bmargin at screen sy(square_bottom)
  set lmargin at screen sx(cross_left - strip_room)
  set rmargin at screen sx(cross_left - strip_gap)
  eval rows
  set lmargin at screen sx(distance_right + strip_gap)
  set rmargin at screen sx(distance_right + strip_room)
  eval rows
  set xrange [0.5:series + 0.5]
  set yrange [0:1]
  set tmargin at screen sy(square_bottom + strip_gap)
  set bmargin at screen sy(square_bottom + strip_room)
  set lmargin at screen sx(cross_left)
  set rmargin at screen sx(cross_right)
  eval columns
  set lmargin at screen sx(distance_left)
  set rmargin at screen sx(distance_right)
  eval columns
}

# The title, over the whole picture: its lines from title.tsv.
set border 0
set lmargin at screen 0
set rmargin at screen 1
set tmargin at screen 1
set bmargin at screen 0
set xrange [0:1]
set yrange [0:1]
plot "title.tsv" using (0.5):(sy(30 + 24 * $0)):(stringcolumn(1)) with labels center font ",13"
if (grouped) {
  # The legend of the groups, its rows above the notes.
  legend_y(row) = foot(foot_lines - 1 - row)
  set style fill solid 1.0 border rgb "#333333"
  plot "legend.tsv" using (sx($1 + swatch / 2)):($3 == no_swatch ? NaN : legend_y($2)):(swatch / 2 / width):(swatch / 2 / height):3 \
         with boxxyerror fillcolor rgb variable, \
       "" using (sx($3 == no_swatch ? $1 : $1 + swatch + 6)):(legend_y($2)):(stringcolumn(4)) with labels left font ",11"
}

unset multiplot
set output
