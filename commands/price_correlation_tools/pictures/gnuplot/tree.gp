# SPDX-License-Identifier: MIT
# The minimum spanning tree of a run's distances as neato laid it out, in one PNG: the
# links, each node a box of its group's colour holding its series' name, a legend of
# the groups and a bar of a distance of 0.5, the title above and notes below.
# Run by price_correlation_plot as `gnuplot -d -c tree.gp` in a private directory that
# holds, under fixed names:
#   parameters.gp   numbers only: the picture's size, where the tree is drawn in it
#                   and the tree's range in points;
#   nodes.tsv       "x y half-width half-height colour name", in points;
#   links.tsv       "x y dx dy finite", in points;
#   legend.tsv      "x y colour text", in pixels from the bottom left; a line of
#                   the colour no_swatch is a heading;
#   bar.tsv         "x y length 0 text", in pixels;
#   title.tsv, notes.tsv   their lines.
# Every text is data, read with stringcolumn(), never a command: the names and the run
# directory's name are the user's. It writes picture.png there.

load "parameters.gp"

set encoding utf8
set datafile separator "\t"
set datafile commentschars ""
set terminal pngcairo size int(width), int(height) font "DejaVu Sans,10" noenhanced
set output "picture.png"

unset key
unset border
unset tics
unset colorbox
set multiplot

# The tree, one point of neato's layout to PIXELS_PER_POINT pixels.
set lmargin at screen plot_left / width
set rmargin at screen (plot_left + plot_width) / width
set bmargin at screen plot_bottom / height
set tmargin at screen (plot_bottom + plot_height) / height
set xrange [x_low:x_high]
set yrange [y_low:y_high]
set style fill solid 1.0 border rgb "#333333"
plot "links.tsv" using 1:($5 > 0 ? $2 : NaN):3:4 with vectors nohead linewidth 1.6 linecolor rgb "#444444", \
     "" using 1:($5 > 0 ? NaN : $2):3:4 with vectors nohead linewidth 1.4 dashtype 2 linecolor rgb "#777777", \
     "nodes.tsv" using 1:2:3:4:5 with boxxyerror fillcolor rgb variable, \
     "" using 1:2:(stringcolumn(6)) with labels center font ",10" textcolor rgb "black"

# The legend, the title and the notes, in pixels over the whole picture.
set lmargin at screen 0
set rmargin at screen 1
set bmargin at screen 0
set tmargin at screen 1
set xrange [0:width]
set yrange [0:height]
set style fill solid 1.0 border rgb "#333333"
plot "legend.tsv" using ($1 + swatch / 2):($3 == no_swatch ? NaN : $2):(swatch / 2):(swatch / 2):3 \
       with boxxyerror fillcolor rgb variable, \
     "" using ($3 == no_swatch ? $1 : $1 + swatch + 10):2:(stringcolumn(4)) with labels left font ",11", \
     "bar.tsv" using 1:2:3:4 with vectors nohead linewidth 2 linecolor rgb "#444444", \
     "" using ($1 + $3 + 10):2:(stringcolumn(5)) with labels left font ",11", \
     "title.tsv" using (width / 2):(height - 30 - 24 * $0):(stringcolumn(1)) with labels center font ",13", \
     "notes.tsv" using (plot_left):(20 * (note_lines - $0)):(stringcolumn(1)) with labels left font ",11"

unset multiplot
set output
