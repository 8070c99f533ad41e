# SPDX-License-Identifier: MIT
"""The spectrum as SVG: the eigenvalues as bars, largest first, over the noise band,
the market mode named."""

import math

from .svg import number


def spectrum_svg(spectrum):
    """The eigenvalues (at least one) as bars over the noise band, the market mode
    named."""
    values = spectrum.eigenvalues
    width, height, left, bottom, top = 720, 300, 48, 36, 16
    lower, upper = spectrum.band
    highest = max(values + [upper]) * 1.08
    plot_height = height - top - bottom
    bar = (width - left - 10) / max(1, len(values))

    def y(value):
        return top + plot_height * (1 - value / highest)

    parts = [f'<svg class="spectrum" id="spectrum-map" viewBox="0 0 {width} {height}" width="{width}" '
             f'height="{height}" role="img" aria-labelledby="spectrum-title">'
             '<title id="spectrum-title">The eigenvalues of the correlation matrix as '
             'bars, largest first, with the noise band; the table beside gives them</title>',
             f'<rect class="band" x="{left}" y="{number(y(upper))}" width="{width - left - 10}" '
             f'height="{number(y(lower) - y(upper))}"/>',
             f'<text class="band-label" x="{width - 14}" y="{number(y(upper) - 4)}">noise band '
             f'{lower:.3f} to {upper:.3f}</text>']
    ticks = max(1, math.ceil(highest))
    step = 1 if ticks <= 10 else math.ceil(ticks / 10)
    for tick in range(0, ticks + 1, step):
        if tick <= highest:
            parts.append(f'<line class="grid" x1="{left}" x2="{width - 10}" '
                         f'y1="{number(y(tick))}" y2="{number(y(tick))}"/><text class="tick-left" '
                         f'x="{left - 4}" y="{number(y(tick) + 4)}">{tick}</text>')
    for rank, (value, place) in enumerate(zip(values, spectrum.places()), start=1):
        x = left + (rank - 1) * bar + bar * 0.15
        top_y = y(max(value, 0.0))
        parts.append(f'<rect class="bar {place}" x="{number(x)}" y="{number(top_y)}" '
                     f'width="{number(bar * 0.7)}" height="{number(y(0) - top_y)}">'
                     f'<title>λ{rank} = {value:.6g} ({place} the band)</title></rect>'
                     f'<text class="tick" x="{number(x + bar * 0.35)}" '
                     f'y="{height - bottom + 14}">{rank}</text>')
    if values:
        x = left + bar * 0.85 + 4
        parts.append(f'<text class="mode-label" x="{number(x)}" y="{number(y(values[0]) + 12)}">'
                     f'market mode, λ1 = {values[0]:.4g}, {100 * spectrum.shares()[0]:.1f}% of '
                     'the variance</text>')
    parts.append(f'<text class="axis-title" x="{left + (width - left) / 2}" '
                 f'y="{height - 4}">rank</text></svg>')
    return "".join(parts)
