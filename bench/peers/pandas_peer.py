#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The same job with pandas: log returns, population correlations, distances."""
import numpy as np
import pandas as pd

prices = pd.read_csv("pricesperday.txt", sep=r"\s+", header=None)
returns = np.log(prices).diff().iloc[1:]
rho = returns.corr()
distance = np.sqrt(2.0 * (1.0 - rho.clip(upper=1.0)))
for name, matrix in (("cross.txt", rho), ("distance.txt", distance)):
    with open(name, "w") as out:
        for row in matrix.to_numpy():
            out.write("".join(f"{v:.6g}\t" for v in row) + "\n")
