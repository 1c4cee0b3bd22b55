function varargout = call_or_identifier(f, varargin)
% The results of f(varargin{:}), or, when f refuses its arguments, the
% error identifier as the first result and [] for the others.
  varargout = cell(1, max(nargout, 1));
  try
    [varargout{:}] = f(varargin{:});
  catch err
    varargout{1} = err.identifier;
    varargout(2:end) = {[]};
  end
end
