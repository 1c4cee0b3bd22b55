% SURROGATE_RANK_TEST  Rank test of a statistic against its surrogates.
%
%   [P, REJECTED, VERDICT, CAVEATS] = SURROGATE_RANK_TEST(X, T, TS) compares
%   the statistic T of the data X with the statistics TS of surrogates made
%   under a null hypothesis (Theiler et al. 1992). With a the number of
%   surrogates whose statistic is at most T and b those at least T,
%       P = min(1, 2 * (min(a, b) + 1) / (numel(TS) + 1)),
%   ties counting against rejection; REJECTED is 1 when P <= 0.05 (two
%   sided at 5 %: 39 surrogates are the fewest that can reject). VERDICT
%   is the verdict's text and CAVEATS the caveats of X (end mismatch,
%   non-stationarity; lines apart), both as character codes: char(VERDICT).
%   NONLINEARITY_TEST calls it and presents the texts.
%
%   Arguments
%     X      the data: a row or column vector of at least 4 finite values,
%            not all equal. X is not modified.
%     T      the data's statistic (NaN gives no verdict).
%     TS     the surrogates' statistics: a vector of at least one value.
%
%   Result
%     P         1-by-1 double (NaN when a statistic is NaN).
%     REJECTED  1-by-1 double, 1 or 0.
%     VERDICT   1-by-L double, character codes.
%     CAVEATS   1-by-L double, character codes (empty when none).
%
%   Domain and errors
%     Three arguments are needed. Outside the domain above the call is
%     refused with an error whose identifier is
%     phasekit:surrogate_rank_test:REASON, REASON being notEnoughInputs,
%     notDouble, notVector, notFinite, notNumeric, emptyInput, outOfRange,
%     tooShort or constant.
%
%   Example
%     x = randn(500, 1);
%     [p, rejected, verdict] = surrogate_rank_test(x, 0.3, randn(39, 1)); char(verdict)
%
%   See also NONLINEARITY_TEST, SURROGATES.
