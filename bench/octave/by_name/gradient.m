function y = gradient(varargin)
% GRADIENT  Octave's own gradient, its calls on long columns logged
% (by_name_logged).  On the path only in the child session of interrupt_latency,
% ahead of Octave's own.
  y = by_name_logged('gradient', varargin{:});
end
