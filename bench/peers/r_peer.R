# SPDX-License-Identifier: MIT
# The same job in R: log returns, correlations, distances.
prices <- as.matrix(read.table("pricesperday.txt"))
returns <- diff(log(prices))
rho <- cor(returns)
distance <- sqrt(2 * (1 - pmin(rho, 1)))
write_matrix <- function(m, name) {
  lines <- apply(m, 1, function(row) paste0(paste0(sprintf("%.6g", row), "\t"), collapse = ""))
  writeLines(lines, name)
}
write_matrix(rho, "cross.txt")
write_matrix(distance, "distance.txt")
