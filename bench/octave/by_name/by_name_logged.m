function y = by_name_logged(name, varargin)
% BY_NAME_LOGGED  Octave's own function name (fft, ifft or gradient, as held in
% the global QUARN_BY_NAME, set up by interrupt_latency) on the arguments.  When
% its column holds 2^20 values or more (or an fft is asked for as many points),
% a line "ENTER <name> <values> <t>" is appended to the file QUARN_BY_NAME.log
% before the call and "LEAVE <name> <t>" after it, also when an interrupt ends
% it, t being time(): the spans within which a plug-in waits on one call by name.
  global QUARN_BY_NAME
  values = numel(varargin{1});
  if numel(varargin) > 1 && ~strcmp(name, 'gradient')
    values = max(values, varargin{2});
  end
  if values < 2^20
    y = QUARN_BY_NAME.(name)(varargin{:});
    return;
  end
  append_line(sprintf('ENTER %s %d %.6f', name, values, time()));
  done = onCleanup(@() append_line(sprintf('LEAVE %s %.6f', name, time())));
  y = QUARN_BY_NAME.(name)(varargin{:});
end

function append_line(line)
  global QUARN_BY_NAME
  fid = fopen(QUARN_BY_NAME.log, 'a');
  fprintf(fid, '%s\n', line);
  fclose(fid);
end
