# SPDX-License-Identifier: MIT
"""The report's prose: the summary of the run, the sentence on the spectrum and the
window's dates."""

import math

from ..analysis.spectrum import RETURNS
from ..pictures.spectrum_svg import spectrum_svg
from ..pictures.names import isolated
from ..pictures.svg import escape
from .tables import extreme_pairs, link_table, spectrum_table


def counted(count, singular, plural=None):
    """COUNT and the word for that many: "1 eigenvalue", "4 eigenvalues"."""
    return f"{count} {singular if count == 1 else plural or singular + 's'}"


def lowest_caption(run, pairs):
    """The caption of the pairs of lowest ρ: the most negative, when they all are."""
    if all(run.cross.values[a][b] < 0 for a, b in pairs):
        return f"The {len(pairs)} most negatively correlated pairs"
    return f"The {counted(len(pairs), 'pair')} of lowest ρ, the lowest first"


def summary_html(run, found):
    """The summary: the mean correlation, the market mode, the tree, the extreme pairs."""
    mean, not_finite = found.mean_correlation()
    pairs = len(run.names) * (len(run.names) - 1) // 2
    if math.isfinite(mean):
        mean_text = f"{mean:.4f} over the {pairs - not_finite} pairs with a finite ρ"
    else:
        mean_text = "none: no pair has a finite ρ"
    if not_finite:
        mean_text += f" ({not_finite} of the {pairs} are not finite)"
    spectrum = found.spectrum
    if spectrum.eigenvalues:
        above = [f"{value:.4g}" for value, place in zip(spectrum.eigenvalues, spectrum.places())
                 if place == "above"]
        lower, upper = spectrum.band
        mode = (f"λ1 = {spectrum.eigenvalues[0]:.4g}, {100 * spectrum.shares()[0]:.1f}% of the "
                f"{len(spectrum.used)} series' variance; {counted(len(above), 'eigenvalue')} above the "
                f"noise band {lower:.3f} to {upper:.3f}"
                + (f": {', '.join(above)}" if above else ""))
        if spectrum.left_out:
            mode += ("; left out, for correlations that are not all finite: "
                     + ", ".join(isolated(run.names[s]) for s in spectrum.left_out))
    else:
        mode = "none: fewer than 2 series have correlations that are all finite"
    length, not_finite_links = found.tree_length()
    central = found.central_series()
    if math.isfinite(length):
        tree = (f"normalised length {length:.4f}, the mean distance of its "
                f"{counted(len(found.tree), 'link')}" + (f" ({not_finite_links} not finite, left out)"
                           if not_finite_links else ""))
    else:
        tree = "no normalised length: none of its links is finite"
    tree += (f"; most central series: {isolated(run.names[central])} (series {central + 1}), with "
             f"{counted(found.degrees()[central], 'link')}")
    most, least = extreme_pairs(run)
    return (f'<dl class="summary"><dt>Mean correlation ρ between two series</dt>'
            f'<dd>{escape(mean_text)}</dd><dt>Market mode</dt><dd>{escape(mode)}</dd>'
            f'<dt>Minimum spanning tree</dt><dd>{escape(tree)}</dd></dl>'
            + ('<div class="extremes">'
               + link_table(run, most, f"The {len(most)} most correlated pair{'' if len(most) == 1 else 's'}", "most")
               + link_table(run, least, lowest_caption(run, least), "least")
               + '</div>' if most else ""))


def spectrum_figure(spectrum):
    """The spectrum's picture with its table beside it; nothing without eigenvalues."""
    if not spectrum.eigenvalues:
        return ""
    return ('<div class="spectrum-box"><figure>' + spectrum_svg(spectrum)
            + '<figcaption>Bars above the band are orange, those inside it grey, those '
            'below it blue. <button type="button" class="save" data-svg="spectrum-map" '
            'data-needs-script hidden>Save as SVG</button></figcaption></figure>' + spectrum_table(spectrum) + '</div>')


def spectrum_sentence(spectrum):
    lower, upper = spectrum.band
    if not spectrum.eigenvalues:
        return ("There is no spectrum: fewer than 2 series have correlations that are all "
                "finite.")
    above = spectrum.places().count("above")
    used = len(spectrum.used)
    return (f"Were the {used} series independent, the eigenvalues of the correlations of "
            f"their {RETURNS} returns would fall, but for chance, inside the band "
            f"from {lower:.3f} to {upper:.3f}, (1 ± √(N/T))²; "
            + ({0: "none is above it, nothing", 1: "the 1 above it is what"}.get(
                above, f"the {above} above it are what"))
            + " the series share, the largest, the market mode, "
            f"{100 * spectrum.shares()[0]:.1f}% of their variance.")
