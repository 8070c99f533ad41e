# SPDX-License-Identifier: MIT
"""The report's tables: links with both series and their texts, every pair, the
extreme pairs and the eigenvalues."""


from ..pictures.svg import escape

# How many of the most and the least correlated pairs the summary lists.
SUMMARY_PAIRS = 5


def link_table(run, links, caption, table_id):
    """A table of LINKS ((a, b), 0-based): both series, their names, ρ and d."""
    rows = "".join(f'<tr><td>{a + 1}</td><td>{escape(run.names[a])}</td><td>{b + 1}</td>'
                   f'<td>{escape(run.names[b])}</td><td>{escape(run.cross.texts[a][b])}</td>'
                   f'<td>{escape(run.distance.texts[a][b])}</td></tr>' for a, b in links)
    return (f'<table id="{table_id}"><caption>{escape(caption)}</caption><thead><tr>'
            '<th scope="col">a</th><th scope="col">series a</th><th scope="col">b</th>'
            '<th scope="col">series b</th><th scope="col">ρ</th><th scope="col">d</th>'
            f'</tr></thead><tbody>{rows}</tbody></table>')


def pairs_table(run):
    """The table of every pair a < b in file order, with the sorting buttons."""
    count = len(run.names)
    rows = []
    for a in range(count):
        for b in range(a + 1, count):
            rows.append(f'<tr data-a="{a}" data-b="{b}"><td>{a + 1}</td>'
                        f'<td>{escape(run.names[a])}</td><td>{b + 1}</td>'
                        f'<td>{escape(run.names[b])}</td>'
                        f'<td class="rho">{escape(run.cross.texts[a][b])}</td>'
                        f'<td class="d">{escape(run.distance.texts[a][b])}</td></tr>')
    return ('<table id="pairs"><caption>Every pair of series, in file order until sorted'
            '</caption><thead><tr><th scope="col">a</th><th scope="col">series a</th>'
            '<th scope="col">b</th><th scope="col">series b</th>'
            '<th scope="col" aria-sort="none"><button type="button" class="sort" '
            'data-key="rho">ρ<span class="arrow"></span></button></th>'
            '<th scope="col" aria-sort="none"><button type="button" class="sort" '
            'data-key="d">d<span class="arrow"></span></button></th>'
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
    rows = "".join(f"<tr><td>{rank}</td><td>{value:.6g}</td><td>{100 * share:.1f}%</td>"
                   f"<td>{place}</td></tr>"
                   for rank, (value, share, place) in enumerate(
                       zip(spectrum.eigenvalues, spectrum.shares(), spectrum.places()), start=1))
    return ('<table id="spectrum-table"><caption>The eigenvalues</caption><thead><tr>'
            '<th scope="col">rank</th><th scope="col">λ</th><th scope="col">share</th>'
            f'<th scope="col">band</th></tr></thead><tbody>{rows}</tbody></table>')
