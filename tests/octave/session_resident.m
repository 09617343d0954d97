function bytes = session_resident(session)
% SESSION_RESIDENT  The resident size of the child session of session_start, in bytes.
  status = fileread(sprintf('/proc/%d/status', session.pid));
  bytes = 1024 * str2double(regexp(status, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
end
