function y = fft(varargin)
% FFT  Octave's own fft, its calls on long columns logged (by_name_logged).  On the
% path only in the child session of interrupt_latency, ahead of Octave's own.
  y = by_name_logged('fft', varargin{:});
end
