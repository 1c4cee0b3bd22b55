% READ_SERIES  A series of numbers read from a file of delimited text.
%   X = READ_SERIES(FILE) reads the one column of numbers of FILE.
%   X = READ_SERIES(FILE, 'Column', C) reads column C, its header name or
%   its number from 1; the other columns may hold anything (dates, times,
%   text). [X, DROPPED] = READ_SERIES(..., 'Missing', 'drop') leaves out
%   the lines whose value is missing and returns their line numbers.
%
%   The rules (the same in Python's phasekit.read_series):
%     - only a regular file is read: a directory, FIFO, device or socket
%       is refused by its kind before it is opened (nothing blocks), and
%       a file larger than 'MaxBytes' (default 2^30) is refused;
%     - a UTF-8 byte-order mark is skipped; UTF-16 and UTF-32 text, NUL
%       and control bytes (a binary file) are refused;
%     - lines end in LF, CR LF or CR; blank lines and lines starting with
%       # or % are skipped; a line longer than 1048576 bytes is refused;
%     - the delimiter is ';' if the first lines hold one, else a tab, else
%       ',', else runs of blanks; decimal commas (1,5) are read in a file
%       of one column and in ';', tab or blank separated files;
%     - the first line is a header when it holds no number, or holds text
%       where the next line holds a number;
%     - fields may be quoted ("..."); without 'Column', a file of one
%       column, or of one column of numbers, gives that column;
%     - a missing value (an empty field, NaN, NA, N/A, null) or an
%       infinite one is refused with its line unless 'Missing' is 'drop'.
%   Numbers are read exactly (correctly rounded to the nearest double).
%
%   Call form: [X, DROPPED] = READ_SERIES(FILE [, NAME, VALUE ...])
%
%   Arguments
%     FILE         the file's name, a char row (UTF-8 in Octave).
%   Options (name, default)
%     'Column'     header name or number from 1; default: the only column.
%     'Missing'    'refuse' (default) or 'drop'.
%     'Delimiter'  ',', ';', 'tab' or 'blanks'; default: found in the file.
%     'MaxBytes'   the largest file read, in bytes; default 2^30.
%
%   Result
%     X        N-by-1 double column of the values, in the file's order.
%     DROPPED  K-by-1 double column: the line numbers (from 1, header and
%              blank lines counted) of the values left out.
%
%   Domain and errors
%     A file that cannot be read as a series is refused with one line
%     naming the file, the line and the column, the culprit shown escaped
%     (no control byte reaches the terminal); the identifier is
%     phasekit:read_series:REASON, REASON being noFile, notRegularFile,
%     tooLarge, cannotRead, emptyFile, notText, longLine, headerOnly,
%     noColumn, manyColumns, shortLine, notNumber, missingValue, noValues,
%     notEnoughInputs or badOption. A MAT-file (.mat) is read with load
%     (phasekit_demo does so); .npy and .npz files in Python.
%
%   Example
%     file = [tempname() '.csv'];
%     f = fopen(file, 'w'); fprintf(f, 'Date,Close\n1990-01-04,353.4\n1990-01-05,\n'); fclose(f);
%     [x, dropped] = read_series(file, 'Column', 'Close', 'Missing', 'drop')
%
%   See also PHASEKIT_DEMO, LOAD.
