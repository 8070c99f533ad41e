# SPDX-License-Identifier: MIT
"""The report's tables: links with both series and their texts, every pair, the
extreme pairs and the eigenvalues."""


from ..pictures.svg import escape

# How many of the most and the least correlated pairs the summary lists.
SUMMARY_PAIRS = 5
# How many of the most and the least correlated pairs the table of pairs shows, when
# there are more than twice as many: the page's CSV holds every pair.
TABLE_PAIRS = 100


def number_cell(text, kind="", decimal=True):
    """A table cell of a number as the files write it, never broken across lines and
    right-aligned; with DECIMAL, its part from the point on stands in a column of its
    own, so that the points of a column line up whatever the number of decimals."""
    classes = f"num {kind}".strip()
    if not decimal:
        return f'<td class="{classes}">{escape(text)}</td>'
    whole, point, fraction = text.partition(".")
    return (f'<td class="{classes}"><span class="whole">{escape(whole)}</span>'
            f'<span class="fraction">{escape(point + fraction)}</span></td>')


def series_cells(run, series):
    """The number and the name of SERIES, the name isolated from the text around it."""
    return (number_cell(str(series + 1), decimal=False)
            + f'<td class="name-cell"><bdi>{escape(run.names[series])}</bdi></td>')


def link_table(run, links, caption, table_id):
    """A table of LINKS ((a, b), 0-based): both series, their names, ρ and d."""
    rows = "".join(f'<tr>{series_cells(run, a)}{series_cells(run, b)}'
                   f'{number_cell(run.cross.texts[a][b], "rho")}'
                   f'{number_cell(run.distance.texts[a][b], "d")}</tr>' for a, b in links)
    return (f'<table id="{table_id}"><caption>{escape(caption)}</caption><thead><tr>'
            '<th scope="col" class="num">a</th><th scope="col">series a</th><th scope="col" class="num">b</th>'
            '<th scope="col">series b</th><th scope="col" class="num">ρ</th><th scope="col" class="num">d</th>'
            f'</tr></thead><tbody>{rows}</tbody></table>')


def table_pairs(run):
    """The pairs a < b the table shows, in file order: every one, or where there are
    more than 2 TABLE_PAIRS, the TABLE_PAIRS of highest finite ρ and those of lowest."""
    count = len(run.names)
    pairs = [(a, b) for a in range(count) for b in range(a + 1, count)]
    if len(pairs) <= 2 * TABLE_PAIRS:
        return pairs, "Every pair of series, in file order until sorted"
    finite = [(run.cross.values[a][b], a, b) for a, b in pairs if run.cross.finite(a, b)]
    ranked = sorted(finite, key=lambda pair: (-pair[0], pair[1], pair[2]))
    kept = set((a, b) for _, a, b in ranked[:TABLE_PAIRS] + ranked[-TABLE_PAIRS:])
    return ([pair for pair in pairs if pair in kept],
            f"The {TABLE_PAIRS} pairs of highest ρ and the {TABLE_PAIRS} of lowest, "
            f"in file order until sorted; the CSV holds all {len(pairs)}")


def pairs_table(run):
    """The table of the pairs a < b of table_pairs(), with the sorting buttons."""
    shown, caption = table_pairs(run)
    rows = []
    for a, b in shown:
        rows.append(f'<tr data-a="{a}" data-b="{b}">{series_cells(run, a)}'
                    f'{series_cells(run, b)}{number_cell(run.cross.texts[a][b], "rho")}'
                    f'{number_cell(run.distance.texts[a][b], "d")}</tr>')
    return (f'<table id="pairs"><caption>{escape(caption)}'
            '</caption><thead><tr><th scope="col" class="num">a</th><th scope="col">series a</th>'
            '<th scope="col" class="num">b</th><th scope="col">series b</th>'
            # Paper repeats the header on each page, but not its buttons: the
            # labels stand beside them for print.
            '<th scope="col" class="num" aria-sort="none"><button type="button" class="sort" '
            'data-key="rho">ρ<span class="arrow"></span></button>'
            '<span class="print-label" aria-hidden="true">ρ</span></th>'
            '<th scope="col" class="num" aria-sort="none"><button type="button" class="sort" '
            'data-key="d">d<span class="arrow"></span></button>'
            '<span class="print-label" aria-hidden="true">d</span></th>'
            f'</tr></thead><tbody>{"".join(rows)}</tbody></table>')


def extreme_pairs(run):
    """The SUMMARY_PAIRS most and least correlated pairs with a finite ρ, ties in
    pair order."""
    count = len(run.names)
    pairs = [(run.cross.values[a][b], a, b) for a in range(count) for b in range(a + 1, count)
             if run.cross.finite(a, b)]
    most = sorted(pairs, key=lambda pair: (-pair[0], pair[1], pair[2]))[:SUMMARY_PAIRS]
    least = sorted(pairs, key=lambda pair: pair)[:SUMMARY_PAIRS]
    return [(a, b) for _, a, b in most], [(a, b) for _, a, b in least]


def spectrum_table(spectrum):
    """The eigenvalues as a table: rank, value, share, band."""
    rows = "".join(f"<tr>{number_cell(str(rank), decimal=False)}{number_cell(f'{value:.6g}')}"
                   f"{number_cell(f'{100 * share:.1f}%')}<td>{place}</td></tr>"
                   for rank, (value, share, place) in enumerate(
                       zip(spectrum.eigenvalues, spectrum.shares(), spectrum.places()), start=1))
    return ('<table id="spectrum-table"><caption>The eigenvalues</caption><thead><tr>'
            '<th scope="col" class="num">rank</th><th scope="col" class="num">λ</th><th scope="col" class="num">share</th>'
            f'<th scope="col">band</th></tr></thead><tbody>{rows}</tbody></table>')
