# SPDX-License-Identifier: MIT
# Four measures of the rolling windows against their last dates, one panel each, the
# panels sharing one date axis, in one PNG.
# Run by price_correlation_plot --windows as `gnuplot -d -c windows.gp` in a private
# directory that holds, under fixed names:
#   parameters.gp   numbers only: the picture's size, the number of panels and of
#                   windows, the date axis's range (seconds since 1970) and each panel's
#                   range (low1, high1 to low4, high4);
#   windows.dat     "seconds mean_correlation market_mode tree_length survival" for
#                   each window, at its last date, NaN where a figure is not finite;
#   headings.tsv    each panel's heading, one a line;
#   title.tsv       the title's lines;
#   notes.tsv       the notes below the panels.
# Every text is data, read with stringcolumn(), never a command. It writes picture.png
# there.

load "parameters.gp"

title_room = 90
dates_room = 70
notes_room = 16 + 22 * note_lines
height = title_room + panels * panel_height + dates_room + notes_room
left = 110
right = width - 40

set encoding utf8
set datafile separator "\t"
set datafile commentschars ""
set terminal pngcairo size int(width), int(height) font "DejaVu Sans,11" noenhanced
set output "picture.png"

sx(x) = x / width
sy(y) = 1 - y / height

unset key
set multiplot
set lmargin at screen sx(left)
set rmargin at screen sx(right)
set xdata time
set timefmt "%s"
set xrange [x_low:x_high]
set grid xtics ytics linecolor rgb "#dddddd"
set ytics out nomirror font ",10"
set xtics out nomirror font ",10"
style = windows <= 100 ? "linespoints pointtype 7 pointsize 0.6" : "lines"

do for [k = 1:panels] {
  top = title_room + (k - 1) * panel_height
  # Each panel's heading stands above it, in the panel's top 26 pixels.
  set tmargin at screen sy(top + 26)
  set bmargin at screen sy(top + panel_height - 6)
  low = value(sprintf("low%d", k))
  high = value(sprintf("high%d", k))
  set yrange [low:high]
  if (k == panels) {
    set format x "%Y-%m-%d"
    set xtics rotate by 30 right
  } else {
    set format x ""
  }
  eval sprintf("plot 'windows.dat' using 1:%d with %s linewidth 1.6 linecolor rgb '#2166ac'", \
    k + 1, style)
}

unset grid
unset xtics
unset ytics
unset xdata
set border 0
set lmargin at screen 0
set rmargin at screen 1
set tmargin at screen 1
set bmargin at screen 0
set xrange [0:1]
set yrange [0:1]
texts = "'title.tsv' using (0.5):(sy(30 + 24 * $0)):(stringcolumn(1)) with labels center font ',13', " . \
  "'headings.tsv' using (sx(left)):(sy(title_room + 13 + panel_height * $0)):(stringcolumn(1)) with labels left font ',11'"
notes = ", 'notes.tsv' using (sx(left)):(sy(height - notes_room + 8 + 22 * $0)):(stringcolumn(1)) with labels left font ',11'"
eval "plot " . texts . (note_lines > 0 ? notes : "")

unset multiplot
set output
