# SPDX-License-Identifier: MIT
# The named and the clustered picture of the two matrices: each series where
# CELLS/layout.gp places it and labelled as it says; when clustered, the tree of
# CELLS/tree along the top and left edges of the distances, its heights on the distance
# scale. Loaded by plot_matrices.gp, whose variables and plot functions it uses; both
# CELLS files are written by cluster_series.py --plot-data. The picture is 1800 x 1000
# pixels whatever the names; longer names leave smaller squares.

load cells . "/layout.gp"
clustered = layout eq "clustered"
place = "(position[int($1)]):(position[int($2)])"

width = 1800
height = 1000
set terminal pngcairo size width,height font "DejaVu Sans,11" noenhanced
set output output

max(a, b) = a > b ? a : b
min(a, b) = a < b ? a : b

# The plan in pixels from the picture's left and top edges. Tic labels at font size 9
# take at most about 7 pixels a character; the squares take what is left.
label_room = 14 + 7 * longest_label
tree_room = clustered ? 130 : 0
# Below the distances the left tree's scale stands beside the series' labels.
below_room = clustered ? max(label_room, 100) : label_room
tree_gap = clustered ? 4 : 0
colour_room = 14 + 22 + 50
between = 40
title_room = 86
foot_room = clustered ? 62 : 42
upright = height - title_room - tree_room - tree_gap - below_room - foot_room - 10
square = min(upright, (width - 40 - between - 2 * label_room - tree_room - tree_gap - 2 * colour_room) / 2)
square = max(square, 100)
left = (width - (2 * square + 2 * label_room + tree_room + tree_gap + 2 * colour_room + between)) / 2
cross_left = left + label_room
cross_right = cross_left + square
tree_left = cross_right + colour_room + between
distance_left = tree_left + tree_room + tree_gap
distance_right = distance_left + square
square_top = title_room + tree_room + tree_gap + max(upright - square, 0) / 2
square_bottom = square_top + square
sx(x) = x / (width + 0.0)
sy(y) = 1 - y / (height + 0.0)
at_x(left_edge, right_edge) = sprintf("set lmargin at screen %.6f; set rmargin at screen %.6f", \
  sx(left_edge), sx(right_edge))
at_y(top_edge, bottom_edge) = sprintf("set tmargin at screen %.6f; set bmargin at screen %.6f", \
  sy(top_edge), sy(bottom_edge))
colour_box(x) = sprintf("set colorbox vertical user origin screen %.6f, screen %.6f size screen %.6f, screen %.6f", \
  sx(x + 14), sy(square_bottom), sx(22), sy(square_top) - sy(square_bottom))
panel_title(x, y, text) = sprintf("set label 2 %s at screen %.6f, screen %.6f center font ',11'", \
  "'" . text . "'", sx(x + square / 2), sy(y - 16))

unset key
set style fill solid 1.0 noborder
set datafile missing ""
set size noratio
set xrange [0.5:20.5]
set yrange [20.5:0.5]
set y2range [20.5:0.5]
set xtics out nomirror scale 0.5 font ",9" rotate by 90 right
set ytics out nomirror scale 0.5 font ",9"
set y2tics out nomirror scale 0.5 font ",9"
eval "set xtics " . series_tics
eval "set ytics " . series_tics
eval "set y2tics " . series_tics

set multiplot title "price_correlation: " . run . \
  (clustered ? "   (series in clustered order; a cell: its row's series with its column's)" \
             : "   (a cell: its row's series with its column's)") font ",13"

set label 1 "Grey hatched cells are not finite: nan, inf or -inf, as written in the cell." \
  at screen 0.5, screen sy(height - foot_room + 18) center font ",11"
if (clustered) {
  set label 3 "Order and tree: average-linkage (UPGMA) clustering of distance.txt, ties broken by series number; " . \
    "series whose distances are not finite join last, in series order, dashed, above the scale." \
    at screen 0.5, screen sy(height - foot_room + 40) center font ",11"
}

# Correlation, names on the left.
eval at_x(cross_left, cross_right)
eval at_y(square_top, square_bottom)
eval colour_box(cross_right)
eval panel_title(cross_left, square_top, "Correlation ρ of the daily log returns (cross.txt)")
unset y2tics
set cbrange [-1:1]
set cbtics -1, 0.25, 1
set palette defined (-1 "#2166ac", -0.5 "#92c5de", 0 "#f7f7f7", 0.5 "#f4a582", 1 "#b2182b")
eval plot_matrix("cross")
unset label 1
unset label 3

# Distance, names on the right, beside the colour scale.
eval at_x(distance_left, distance_right)
eval colour_box(distance_right + label_room)
eval panel_title(distance_left, title_room, "Correlation distance d = √(2(1 − ρ)) (distance.txt)")
unset ytics
eval "set y2tics " . series_tics
set y2tics out nomirror scale 0.5 font ",9"
set cbrange [0:2]
set cbtics 0, 0.25, 2
set palette defined (0 "#440154", 0.5 "#3b528b", 1 "#21918c", 1.5 "#5ec962", 2 "#fde725")
eval plot_matrix("distance")
unset label 2

if (clustered) {
  # The tree: a join's two branches rise from its groups to its height; those that are
  # not finite, dashed, above tree_top.
  unset colorbox
  unset y2tics
  tree = cells . "/tree"
  set style line 1 dashtype 2 linewidth 1 linecolor rgb "#6e6e6e"

  # Along the top: positions across, heights up; the scale on the left.
  eval at_x(distance_left, distance_right)
  eval at_y(title_room, title_room + tree_room)
  set xrange [0.5:20.5]
  set yrange [0:tree_height]
  unset xtics
  set ytics 0, tree_tick, tree_top out nomirror scale 0.5 font ",9"
  if (tree_height > tree_top) { set ytics add ("not finite" (tree_top + tree_height) / 2) }
  set border 0
  plot tree using 1:($5 > 0 ? $2 : NaN):($3 - $1):($4 - $2) with vectors nohead linewidth 1.2 linecolor rgb "black", \
       tree using 1:($5 > 0 ? NaN : $2):($3 - $1):($4 - $2) with vectors nohead linestyle 1

  # Along the left: heights leftward, positions down; the scale below.
  eval at_x(tree_left, tree_left + tree_room)
  eval at_y(square_top, square_bottom)
  set xrange [tree_height:0]
  set yrange [20.5:0.5]
  unset ytics
  set xtics 0, tree_tick, tree_top out nomirror scale 0.5 font ",9" rotate by 90 right
  if (tree_height > tree_top) { set xtics add ("not finite" (tree_top + tree_height) / 2) }
  set label 4 "tree height: the average\ndistance of the two groups" center font ",9" \
    at screen sx(tree_left + tree_room / 2), screen sy(square_bottom + 74)
  plot tree using ($5 > 0 ? $2 : NaN):1:($4 - $2):($3 - $1) with vectors nohead linewidth 1.2 linecolor rgb "black", \
       tree using ($5 > 0 ? NaN : $2):1:($4 - $2):($3 - $1) with vectors nohead linestyle 1
}

unset multiplot
set output
