# SPDX-License-Identifier: MIT
"""The five files of a run's structure as price_correlation_analyze writes them and the
report offers them: tree.txt, ultrametric.txt, pmfg.txt, spectrum.txt and order.txt."""


def _link_lines(run, links):
    lines = ["series_a\tseries_b\tname_a\tname_b\tcorrelation\tdistance"]
    for a, b in links:
        lines.append(f"{a + 1}\t{b + 1}\t{run.names[a]}\t{run.names[b]}\t"
                     f"{run.cross.texts[a][b]}\t{run.distance.texts[a][b]}")
    return "".join(line + "\n" for line in lines)


def _matrix_lines(cells):
    # The tool's own layout: every value followed by a tab, the last one included.
    return "".join("".join(cell + "\t" for cell in row) + "\n" for row in cells)


def structure_files(structure):
    """The five files of a run's structure: {file name: text}."""
    run = structure.run
    spectrum_lines = ["rank\teigenvalue\tshare\tinverse_participation\tband"]
    found = structure.spectrum
    for rank, (value, share, participation, place) in enumerate(
            zip(found.eigenvalues, found.shares(), found.inverse_participation,
                found.places()), start=1):
        spectrum_lines.append(f"{rank}\t{value:.6g}\t{share:.6g}\t{participation:.6g}\t{place}")
    order_lines = ["position\tseries\tname"] + [
        f"{position}\t{series + 1}\t{run.names[series]}"
        for position, series in enumerate(structure.order, start=1)]
    return {
        "tree.txt": _link_lines(run, structure.tree),
        "ultrametric.txt": _matrix_lines(structure.ultrametric),
        "pmfg.txt": _link_lines(run, structure.planar_graph),
        "spectrum.txt": "".join(line + "\n" for line in spectrum_lines),
        "order.txt": "".join(line + "\n" for line in order_lines),
    }
