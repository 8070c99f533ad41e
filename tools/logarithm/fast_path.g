# SPDX-License-Identifier: MIT
# The fast path's rounding error for a class of arguments: k in [@k_low@, @k_high@], |r| at
# most @r_bound@ and |log_high| at most @log_high_bound@. The computation is the code's, in
# its order: t = k ln2_high + log_high (exact: Gappa proves it for k != 0, where the checker
# asks it to; for k = 0 it is log_high itself), t_low, the two-sum s + sl of
# t + r, the polynomial's terms beyond r, the low part, and yh + yl = s + low (a fast two-sum,
# exact). Gappa bounds y - Y, Y being the same sum in exact arithmetic. The checker
# (check_error_bound.py) fills in the @names@.
@rnd = float<ieee_64, ne>;
c3 = @c3@;
c4 = @c4@;
c5 = @c5@;
c6 = @c6@;
ln2_high = @ln2_high@;
ln2_low = @ln2_low@;

r = rnd(r_);
k = fixed<0, ne>(k_);
log_high = fixed<-42, ne>(log_high_);
log_low = rnd(log_low_);

t rnd= k * ln2_high + log_high;
t_low rnd= k * ln2_low + log_low;
s = rnd(t + r);
sl = (t + r) - s;
q1 rnd= c5 + r * c6;
q2 rnd= c4 + r * q1;
q3 rnd= c3 + r * q2;
q4 rnd= -0.5 + r * q3;
p rnd= (r * r) * q4;
low rnd= sl + (t_low + p);
y = s + low;

T = k * ln2_high + log_high;
TL = k * ln2_low + log_low;
Q1 = c5 + r * c6;
Q2 = c4 + r * Q1;
Q3 = c3 + r * Q2;
Q4 = -0.5 + r * Q3;
P = (r * r) * Q4;
Y = T + r + TL + P;

{ |r| <= @r_bound@ /\ k_ in [@k_low@, @k_high@] /\ |log_high_| <= @log_high_bound@
  /\ |log_low_| <= 1b-43
  -> @t_exact@ y - Y in ? }

y - Y -> (t - T) + (low - (sl + (t_low + p))) + (t_low - TL) + (p - P);
