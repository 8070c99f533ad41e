# SPDX-License-Identifier: MIT
"""The spectrum of a run's correlation matrix set against the band of random-matrix
noise: the eigenvalues among the series whose correlations are all finite."""

import dataclasses
import math

# The returns behind each correlation when the run does not say: 253 prices give 252.
RETURNS = 252


@dataclasses.dataclass
class Spectrum:
    """The eigenvalues of the correlation matrix among the series used, largest first,
    with the inverse participation of their unit eigenvectors and the noise band
    (lower, upper) they stand against."""

    used: list
    left_out: list
    eigenvalues: list
    inverse_participation: list
    band: tuple

    def shares(self):
        return [value / len(self.used) for value in self.eigenvalues]

    def places(self):
        """'above', 'below' or 'inside' the noise band, for each eigenvalue."""
        lower, upper = self.band
        return ["above" if value > upper else "below" if value < lower else "inside"
                for value in self.eigenvalues]


def noise_band(series, returns=RETURNS):
    """Where the eigenvalues of the correlations of `series` independent random series
    of `returns` returns each fall, for long series: (1 -+ sqrt(N / T))^2."""
    ratio = math.sqrt(series / returns)
    return ((1 - ratio) ** 2, (1 + ratio) ** 2)


def series_with_finite_correlations(correlations):
    """The series kept for the spectrum, and those left out in the order they went: one
    at a time, the series with the most correlations that are not finite among the rest
    (ties to the lower number) goes, until every correlation among the rest is finite."""
    used = list(range(len(correlations)))
    left_out = []
    while True:
        counts = [sum(1 for j in used if not math.isfinite(correlations[i][j]))
                  for i in used]
        most = max(counts, default=0)
        if most == 0:
            return used, left_out
        leaving = used[counts.index(most)]
        used.remove(leaving)
        left_out.append(leaving)


def spectrum(correlations, returns=RETURNS):
    """The Spectrum of a correlation matrix (floats) of series of RETURNS returns each:
    numpy's symmetric eigensolver on the correlations among the series with finite ones;
    no eigenvalue with fewer than 2 such series."""
    import numpy

    used, left_out = series_with_finite_correlations(correlations)
    if len(used) < 2:
        return Spectrum(used, left_out, [], [], noise_band(len(used), returns))
    matrix = numpy.array([[correlations[i][j] for j in used] for i in used])
    values, vectors = numpy.linalg.eigh(matrix)
    order = numpy.argsort(values, kind="stable")[::-1]
    eigenvalues = [float(values[k]) for k in order]
    inverse_participation = [float(numpy.sum(vectors[:, k] ** 4)) for k in order]
    return Spectrum(used, left_out, eigenvalues, inverse_participation,
                    noise_band(len(used), returns))
