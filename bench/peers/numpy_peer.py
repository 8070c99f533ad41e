#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The same job with numpy: log returns, population correlations, distances."""
import numpy as np

prices = np.loadtxt("pricesperday.txt")
returns = np.diff(np.log(prices), axis=0)
rho = np.corrcoef(returns, rowvar=False)
distance = np.sqrt(2.0 * (1.0 - np.minimum(rho, 1.0)))
for name, matrix in (("cross.txt", rho), ("distance.txt", distance)):
    with open(name, "w") as out:
        for row in matrix:
            out.write("".join(f"{v:.6g}\t" for v in row) + "\n")
