# SPDX-License-Identifier: MIT
# The fast path's rounding error beside 1, where c = 1, k = 0 and log(c) = 0: the result is
# r + p, with p the polynomial's terms beyond r evaluated in double as the code does. Gappa
# bounds the relative error of the computed r + p against the exact r + P. The checker
# (check_error_bound.py) fills in the @names@.
@rnd = float<ieee_64, ne>;
c3 = @c3@;
c4 = @c4@;
c5 = @c5@;
c6 = @c6@;

# r = z - 1 is a double; beside 1 it is 0 (z = 1) or at least 2^-53 in magnitude.
r = rnd(r_);
q1 rnd= c5 + r * c6;
q2 rnd= c4 + r * q1;
q3 rnd= c3 + r * q2;
q4 rnd= -0.5 + r * q3;
p rnd= (r * r) * q4;
y = r + p;

Q1 = c5 + r * c6;
Q2 = c4 + r * Q1;
Q3 = c3 + r * Q2;
Q4 = -0.5 + r * Q3;
P = (r * r) * Q4;
Y = r + P;

{ |r| in [1b-53, @r_bound@] -> (y - Y) / Y in ? }

(y - Y) / Y -> ((p - P) / P) * (P / Y);
P / Y -> (r * Q4) / (1 + r * Q4);
